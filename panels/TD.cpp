#include "TD.h"

#include "Curves.h"
#include "PanelMath.h"
#include "Readout.h"
#include "Wave1.h"

#include <wx/dc.h>

#include <vector>

CTD::CTD(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CurvePanel(parent, id, pos, size)
{
}

wxString CTD::readout(int x, int y) const
{
    return wxString::FromUTF8(waveformReadout(x, y, width, height, outWave.getCount(), outWave.rate));
}

void CTD::createCurves()
{
    createTimeCurve(width);
}

void CTD::drawContent(wxDC& dc)
{
    dc.SetPen(solidPen(1, lineBlue));
    const int n = outWave.getCount();
    if (n == 0 || !outWave.data)
        return;
    const int w = clientRect.GetWidth();
    const int h = clientRect.GetHeight();
    // Thousands of samples share a column; a point equal to the one before it
    // adds nothing to the polyline, so it is left out.
    std::vector<wxPoint> points;
    points.reserve(static_cast<size_t>(n < 8 * w ? n : 8 * w));
    for (int j = 0; j < n; ++j) {
        const wxPoint point(sampleToColumn(j, w, n), sampleToRow(outWave.data[j], h));
        if (points.empty() || point != points.back())
            points.push_back(point);
    }
    if (points.size() == 1)
        points.push_back(points.front());
    dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void CTD::writePress(int x, int y)
{
    if (x < static_cast<int>(timeEnv.size()))
        timeEnv[x] = pressToTimeGain(y, clientRect.GetHeight());
}

CurvePanel::StrokeCurves CTD::strokeCurves()
{
    return {timeEnv, {}};
}

void CTD::afterEdit()
{
    // Only this panel shows the output sound, so only it repaints.
    Refresh();
}

wxPen CTD::strokePen() const
{
    return solidPen(1, strokeGreen);
}
