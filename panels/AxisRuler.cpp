/*
 * Measures the labels of a panel's axis marks and draws each one centred on its tick. Layout and
 * drawing rest on the same measurement: the room needed before the panel's first pixel is worked
 * out from the labels, counted into the window's size and added to every mark when drawing. It is
 * taken anew from the current font at each call, so a change of font calls for sizing and placing
 * the window again.
 */
#include "AxisRuler.h"

#include <wx/dcclient.h>

#include <algorithm>

const wxColour rulerGrey(90, 90, 90);

namespace {
constexpr int labelGap = 2;  // between a tick and its label
}

AxisRuler::AxisRuler(wxWindow* parent, Edge edge, std::vector<AxisTick> ticks)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), side(edge), marks(std::move(ticks))
{
    Bind(wxEVT_PAINT, &AxisRuler::OnPaint, this);
}

wxSize AxisRuler::labelExtent(const AxisTick& tick) const
{
    return GetTextExtent(wxString::FromUTF8(tick.label));
}

int AxisRuler::halfLabel(const AxisTick& tick) const
{
    const wxSize extent = labelExtent(tick);
    return (side == Edge::below ? extent.x : extent.y) / 2 + 1;
}

int AxisRuler::origin() const
{
    // Room before the panel's edge for a label centred on a tick near it.
    int room = 0;
    // A label 20 pixels long needs 11 on each side, so a tick at 0 asks for 11 and a tick at 5 for
    // 6; the largest wins.
    for (const AxisTick& tick : marks)
        room = std::max(room, halfLabel(tick) - tick.at);
    return room;
}

wxSize AxisRuler::fittingSize(int panelLength) const
{
    // As far as the panel, or as the last label reaches past it.
    int end = panelLength;
    int labelDepth = 0;
    for (const AxisTick& tick : marks) {
        end = std::max(end, tick.at + halfLabel(tick));
        const wxSize extent = labelExtent(tick);
        labelDepth = std::max(labelDepth, side == Edge::below ? extent.y : extent.x);
    }
    // With 11 before column 0 and a last tick at 300 that needs 11 more, this gives 11 + 311 =
    // 322.
    const int along = origin() + end;
    const int across = tickLength + labelGap + labelDepth;
    return side == Edge::below ? wxSize(along, across) : wxSize(across, along);
}

void AxisRuler::drawRuler(wxDC& dc) const
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(rulerGrey);
    dc.SetPen(wxPen(rulerGrey, 1));
    const int start = origin();
    for (const AxisTick& tick : marks) {
        const wxString label = wxString::FromUTF8(tick.label);
        const wxSize extent = labelExtent(tick);
        const int at = start + tick.at;
        if (side == Edge::below) {
            dc.DrawLine(at, 0, at, tickLength);
            dc.DrawText(label, at - extent.x / 2, tickLength + labelGap);
        } else {
            dc.DrawLine(0, at, tickLength, at);
            dc.DrawText(label, tickLength + labelGap, at - extent.y / 2);
        }
    }
}

void AxisRuler::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    drawRuler(dc);
}
