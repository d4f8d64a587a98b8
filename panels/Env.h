#pragma once

#include "CurvePanel.h"

// The spectral envelope panel: the level each frequency region reaches at the
// end of the sound (thick black), drawn over the rows of the last spectrum
// strokes (dotted grey) so the two can be shaped against each other.
class CEnv : public CurvePanel {
public:
    CEnv(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    wxString readout(int x, int y) const override;

protected:
    void createCurves() override;
    void drawContent(wxDC& dc) override;
    void writePress(int x, int y) override;
    StrokeCurves strokeCurves() override;
    wxString strokeName() const override { return "Spectral Envelope Stroke"; }
    wxPen strokePen() const override;
};
