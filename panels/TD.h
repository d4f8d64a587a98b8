#pragma once

#include "CurvePanel.h"

// The waveform panel: the output sound as one blue polyline. A left stroke
// draws the time envelope over it; the release shapes the unchanged mix with
// the new envelope and repaints only this panel.
class CTD : public CurvePanel {
public:
    CTD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

protected:
    void createCurves() override;
    void drawContent(wxDC& dc) override;
    void writePress(int x, int y) override;
    void writeSpan(int x0, int y0, int x1, int y1) override;
    void recompute() override;
    void afterRecompute() override;
    wxPen strokePen() const override;
};
