#include "TD.h"

#include "PanelMath.h"
#include "Readout.h"
#include "SoundModel.h"
#include "WaveformColumns.h"

#include <wx/dc.h>

#include <algorithm>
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
    drawWaveform(dc);
    drawTimeEnvelope(dc);
}

void CTD::drawWaveform(wxDC& dc)
{
    dc.SetPen(solidPen(1, lineBlue));
    if (!outWave.data)
        return;
    const std::vector<WaveformColumn> runs =
        waveformColumns(outWave.data.get(), outWave.getCount(), clientRect.GetWidth(), clientRect.GetHeight());
    const std::vector<WaveformPoint> path = waveformPath(runs);
    std::vector<wxPoint> points;
    points.reserve(path.size());
    for (const WaveformPoint& point : path)
        points.emplace_back(point.x, point.y);
    if (points.size() >= 2)
        dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void CTD::drawTimeEnvelope(wxDC& dc)
{
    // Each column's gain at the row a stroke through it gives it, so the
    // line stays where the stroke was drawn.
    const int h = clientRect.GetHeight();
    const int columns = std::min(timeCount, static_cast<int>(timeEnv.size()));
    std::vector<wxPoint> points;
    points.reserve(static_cast<size_t>(std::max(columns, 0)) + 1);
    for (int x = 0; x < columns; ++x)
        points.emplace_back(x, levelToRow(timeEnv[x], h));
    if (points.size() == 1)
        points.push_back(points.front());
    dc.SetPen(solidPen(2, envelopeOrange));
    if (!points.empty())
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
    // The stroke is drawn in the colour of the line it leaves.
    return solidPen(1, envelopeOrange);
}
