/*
 * Edits and draws the pitch curve as pixel rows in pitchY, which presses write and drawContent()
 * reads, until applyStroke() turns those rows into the ratios in pitchRatio.
 */
#include "Pitch.h"

#include "PanelMath.h"
#include "Readout.h"
#include "SoundModel.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

CPitch::CPitch(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CurvePanel(parent, id, pos, size)
{
}

wxString CPitch::readout(int x, int y) const
{
    return wxString::FromUTF8(pitchReadout(x, y, width, height, outWave.getCount(), outWave.rate));
}

void CPitch::createCurves()
{
    createPitchCurves(width, height);
}

void CPitch::drawContent(wxDC& dc)
{
    dc.SetPen(solidPen(2, lineBlue));
    const int columns = std::min(pitchCount, static_cast<int>(pitchY.size()));
    std::vector<wxPoint> points;
    for (int j = 0; j < columns; ++j)
        points.emplace_back(j, pitchY[j]);
    // A polyline needs two points, so a lone one is doubled.
    if (points.size() == 1)
        points.push_back(points.front());
    if (!points.empty())
        dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void CPitch::writePress(int x, int y)
{
    // A row above the top edge is mirrored back, -5 becoming 5, and columns past the curve's end
    // are ignored.
    if (x < static_cast<int>(pitchY.size()))
        pitchY[x] = y < 0 ? -y : y;
}

CurvePanel::StrokeCurves CPitch::strokeCurves()
{
    return {{}, pitchY};
}

void CPitch::applyStroke()
{
    const int h = clientRect.GetHeight();
    // The shortest of the three bounds the loop, so neither vector is used past its end.
    const int columns = std::min({pitchCount, static_cast<int>(pitchY.size()), static_cast<int>(pitchRatio.size())});
    for (int c = 0; c < columns; ++c)
        pitchRatio[c] = rowToRatio(pitchY[c], h);
}

wxPen CPitch::strokePen() const
{
    return solidPen(1, strokeGreen);
}
