#include "Env.h"

#include "PanelMath.h"
#include "Readout.h"
#include "SoundModel.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

CEnv::CEnv(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CurvePanel(parent, id, pos, size)
{
}

wxString CEnv::readout(int x, int y) const
{
    return wxString::FromUTF8(spectralReadout(x, y, width, height));
}

void CEnv::createCurves()
{
    // specY runs over the spectrum panel's columns. Paint order between
    // sibling windows is the toolkit's choice; should this panel come first,
    // the spectrum axis takes this panel's width, which the form makes equal.
    if (specCount == 0)
        specCount = width;
    createEnvelopeCurves(width, height);
}

namespace {
void drawPolyline(wxDC& dc, std::vector<wxPoint>& points)
{
    if (points.size() == 1)
        points.push_back(points.front());
    if (!points.empty())
        dc.DrawLines(static_cast<int>(points.size()), points.data());
}
}  // namespace

void CEnv::drawContent(wxDC& dc)
{
    const int h = clientRect.GetHeight();
    std::vector<wxPoint> points;

    dc.SetPen(dottedPen(1, referenceGrey));
    const int spectrumColumns = std::min(specCount, static_cast<int>(specY.size()));
    for (int j = 0; j < spectrumColumns; ++j)
        points.emplace_back(j, specY[j]);
    drawPolyline(dc, points);

    points.clear();
    dc.SetPen(solidPen(2, *wxBLACK));
    const int envelopeColumns = std::min(envCount, static_cast<int>(envAmp.size()));
    for (int k = 0; k < envelopeColumns; ++k)
        points.emplace_back(k, levelToRow(envAmp[k], h));
    drawPolyline(dc, points);
}

void CEnv::writePress(int x, int y)
{
    if (x < static_cast<int>(envAmp.size()))
        envAmp[x] = rowToLevel(y, clientRect.GetHeight());
}

CurvePanel::StrokeCurves CEnv::strokeCurves()
{
    return {envAmp, {}};
}

wxPen CEnv::strokePen() const
{
    return solidPen(1, strokeGreen);
}
