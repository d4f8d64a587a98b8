#include "FD.h"

#include "Curves.h"
#include "List.h"
#include "Numeric.h"
#include "PanelMath.h"
#include "Trace.h"
#include "Wave1.h"

#include <wx/dcclient.h>

const wxColour harmonicRed(200, 0, 0);
const wxColour otherGreen(0, 200, 0);

CFD::CFD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CurvePanel(parent, id, pos, size)
{
    Bind(wxEVT_RIGHT_DOWN, &CFD::OnRButtonDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &CFD::OnRButtonDblClk, this);
}

void CFD::createCurves()
{
    createSpectrumCurve(width);
}

void CFD::drawContent(wxDC& dc)
{
    const wxPen red = solidPen(1, harmonicRed);
    const wxPen green = solidPen(1, otherGreen);
    const int w = clientRect.GetWidth();
    const int h = clientRect.GetHeight();
    float amp = 0.0f;
    float freq = 0.0f;
    partials.rewind();
    while (partials.next(amp, freq)) {
        dc.SetPen(partials.isHarmonic(freq) ? red : green);
        const int x = frequencyToColumn(freq, w);
        dc.DrawLine(x, levelToRow(amp, h), x, h);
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

void CFD::writeSpan(int x0, int y0, int x1, int y1)
{
    fillSpan(x0, y0, x1, y1, clientRect.GetHeight(), specAmp, specY);
}

void CFD::recompute()
{
    partials.applySpectrum(clientRect.GetWidth());
    regenerate();
}

wxPen CFD::strokePen() const
{
    return solidPen(1, referenceGrey);
}

void CFD::drawPartialMarker(int x, int y)
{
    wxClientDC dc(this);
    wxDCPenChanger markerPen(dc, solidPen(1, otherGreen));
    dc.DrawLine(x, y, x, clientRect.GetHeight());
}

void CFD::OnRButtonDown(wxMouseEvent& event)
{
    const int w = clientRect.GetWidth();
    const int h = clientRect.GetHeight();
    if (w <= 0 || h <= 0)  // not painted yet: there is no axis to click on
        return;
    const wxPoint point = event.GetPosition();
    const float amp = rowToLevel(point.y, h);
    const float freq = columnToFrequency(point.x, w);
    partials.insertSorted(amp, freq);
    drawPartialMarker(point.x, point.y);
    // Also when the frequency was there already: the next release applies it.
    if (specCount > 0 && static_cast<int>(specAmp.size()) >= specCount)
        specAmp[clampColumn(frequencyToColumn(freq, w), specCount)] = amp;
    regenerate();
    Refresh();
    postRefresh();
}

void CFD::OnRButtonDblClk(wxMouseEvent&)
{
}
