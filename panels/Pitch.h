#pragma once

#include "CurvePanel.h"

// The pitch panel: a slow pitch deviation over the one-second sound, drawn as
// rows; the release turns every column's row into a frequency ratio.
class CPitch : public CurvePanel {
public:
    CPitch(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    wxString readout(int x, int y) const override;

protected:
    void createCurves() override;
    void drawContent(wxDC& dc) override;
    void writePress(int x, int y) override;
    StrokeCurves strokeCurves() override;
    // Every column's row becomes its frequency ratio, touched or not.
    void applyStroke() override;
    wxString strokeName() const override { return "Pitch Stroke"; }
    wxPen strokePen() const override;
};
