#include "FD.h"

#include "Numeric.h"
#include "PanelMath.h"
#include "Readout.h"
#include "SoundModel.h"
#include "SpectrumLines.h"
#include "Trace.h"

#include <wx/dcclient.h>

const wxColour harmonicRed(200, 0, 0);
const wxColour otherGreen(0, 200, 0);

CFD::CFD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CurvePanel(parent, id, pos, size)
{
    Bind(wxEVT_RIGHT_DOWN, &CFD::OnRButtonDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &CFD::OnRButtonDblClk, this);
}

wxString CFD::readout(int x, int y) const
{
    return wxString::FromUTF8(spectralReadout(x, y, width, height));
}

void CFD::createCurves()
{
    createSpectrumCurve(width);
}

void CFD::drawContent(wxDC& dc)
{
    const wxPen red = solidPen(1, harmonicRed);
    const wxPen green = solidPen(1, otherGreen);
    // A design of many partials is drawn in time of its columns, not its partials.
    const std::vector<SpectrumLine> lines = visibleSpectrumLines(partials, clientRect.GetWidth(), clientRect.GetHeight());
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        dc.SetPen(line->harmonic ? red : green);
        dc.DrawLine(line->column, line->top, line->column, line->bottom);
    }
}

void CFD::writePress(int x, int y)
{
    if (x >= static_cast<int>(specAmp.size()) || x >= static_cast<int>(specY.size()))
        return;
    specAmp[x] = rowToLevel(y, clientRect.GetHeight());
    specY[x] = y;
    debugTrace("%d %d\n", width, x);
}

CurvePanel::StrokeCurves CFD::strokeCurves()
{
    return {specAmp, specY};
}

void CFD::applyStroke()
{
    applySpectrum(clientRect.GetWidth());
}

wxPen CFD::strokePen() const
{
    return solidPen(1, referenceGrey);
}

void CFD::OnRButtonDown(wxMouseEvent& event)
{
    const int w = clientRect.GetWidth();
    const int h = clientRect.GetHeight();
    if (w <= 0 || h <= 0)  // not laid out yet: there is no axis to click on
        return;
    const wxPoint point = event.GetPosition();
    const float amp = rowToLevel(point.y, h);
    const float freq = columnToFrequency(point.x, w);
    partials.insertSorted(amp, freq);
    // Also when the frequency was there already: the next release applies it.
    if (specCount > 0 && static_cast<int>(specAmp.size()) >= specCount)
        specAmp[clampColumn(frequencyToColumn(freq, w), specCount)] = amp;
    // The new partial shows, in its colour, before the sound is rendered.
    Refresh();
    Update();
    finishEdit("Add Partial", SoundRebuild::mixAndOutput);
    postRefresh();
}

void CFD::OnRButtonDblClk(wxMouseEvent&)
{
    // GTK turns a quick second right-click at the same spot into this: it is
    // taken and adds nothing, so a double click adds its partial once.
}
