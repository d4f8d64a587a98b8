#pragma once

#include "CurvePanel.h"

// The waveform panel: the output sound in blue, one vertical run per pixel
// column, and over it the time envelope as an orange line. A left stroke
// draws the time envelope; the release shapes the unchanged mix with the new
// envelope, without rendering the partials again.
class CTD : public CurvePanel {
public:
    CTD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    wxString readout(int x, int y) const override;

protected:
    void createCurves() override;
    void drawContent(wxDC& dc) override;
    void writePress(int x, int y) override;
    StrokeCurves strokeCurves() override;
    wxString strokeName() const override { return "Waveform Stroke"; }
    SoundRebuild strokeRebuild() const override { return SoundRebuild::timeEnvelopeOnly; }
    void afterEdit() override;
    wxPen strokePen() const override;

private:
    void drawWaveform(wxDC& dc);
    void drawTimeEnvelope(wxDC& dc);
};
