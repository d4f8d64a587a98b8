/*
 * Computes where things go on the form without touching a window. `y` is the next free row, while
 * `right` and `lowest` record how far the placed items reach. Panels go between beginGroup() and
 * endGroup(), which returns the frame around them.
 */
#include "FormLayout.h"

#include <algorithm>

FormLayout::FormLayout(int left, int top) : left(left), y(top), right(left)
{
}

void FormLayout::beginGroup()
{
    groupTop = y;
    groupLeft = left - groupInset;
    y += groupInset + 1;
}

wxRect FormLayout::endGroup()
{
    // Takes back the gap left after the last panel: with `lowest` at 200, `y` is 200 + panelGap
    // and the bottom becomes 200 + groupInset.
    const int bottom = y + groupInset - panelGap;
    const wxRect frame(groupLeft, groupTop, right + groupInset - groupLeft, bottom - groupTop);
    lowest = std::max(lowest, bottom);
    y = bottom + margin;
    groupTop = -1;
    return frame;
}

PanelPlace FormLayout::placePanel(wxSize panel, const PanelMarks& marks)
{
    PanelPlace place;
    place.title = wxRect(wxPoint(left, y), marks.title);
    // GetBottom() is the last row inside: a title at 10 with height 20 ends at 29, so the + 1
    // gives the free row 30.
    place.panel = wxRect(wxPoint(left, place.title.GetBottom() + 1 + titleGap), panel);
    // With `left` 20 and an origin of 5 the axis starts at 15, putting its origin on the panel's
    // edge.
    place.axis = wxRect(wxPoint(left - marks.axisOrigin, place.panel.GetBottom() + 1), marks.axis);
    place.scale = wxRect(wxPoint(place.panel.GetRight() + 1, place.panel.y - marks.scaleOrigin), marks.scale);
    right = std::max({right, place.title.GetRight() + 1, place.axis.GetRight() + 1, place.scale.GetRight() + 1});
    lowest = std::max(place.axis.GetBottom(), place.scale.GetBottom()) + 1;
    y = lowest + panelGap;
    return place;
}

wxRect FormLayout::placeBelow(wxSize size)
{
    const wxRect placed(wxPoint(left, y), size);
    right = std::max(right, placed.GetRight() + 1);
    lowest = placed.GetBottom() + 1;
    y = lowest + panelGap;
    return placed;
}

wxSize FormLayout::formSize() const
{
    return wxSize(right + groupInset + margin, lowest + margin);
}
