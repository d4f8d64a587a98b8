#pragma once

#include "CurvePanel.h"

// The spectrum panel: every partial as a vertical line over 0 to 5000 Hz, red
// when it belongs to the harmonic series and green otherwise. A left stroke
// draws the spectrum curve, which sets every partial's level at release; a
// right click adds a partial at the clicked frequency and level.
class CFD : public CurvePanel {
public:
    CFD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    wxString readout(int x, int y) const override;

protected:
    void createCurves() override;
    void drawContent(wxDC& dc) override;
    void writePress(int x, int y) override;
    StrokeCurves strokeCurves() override;
    void applyStroke() override;
    wxString strokeName() const override { return "Spectrum Stroke"; }
    wxPen strokePen() const override;

    void OnRButtonDown(wxMouseEvent& event);
    void OnRButtonDblClk(wxMouseEvent& event);
};

extern const wxColour harmonicRed;   // (200, 0, 0)
extern const wxColour otherGreen;    // (0, 200, 0)
