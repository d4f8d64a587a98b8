#pragma once

// Where the form's lower part goes, top to bottom: each drawing panel with
// its title above, its axis under and its scale at its right, in frames that
// group them. Plain arithmetic on sizes, so that tests can check it without
// a window. The panels keep their sizes (their columns are the curves');
// everything is placed around them. Whatever comes later under the last
// panel (a keyboard strip, say) is placed with placeBelow.

#include <wx/gdicmn.h>

// The sizes of a panel's marks, as its title and rulers measure them.
struct PanelMarks {
    wxSize title;
    wxSize axis;
    int axisOrigin = 0;   // where the panel's column 0 lies in the axis
    wxSize scale;
    int scaleOrigin = 0;  // where the panel's row 0 lies in the scale
};

struct PanelPlace {
    wxRect title;
    wxRect panel;
    wxRect axis;
    wxRect scale;
};

class FormLayout {
public:
    // Panels stand at `left`; the first thing placed starts at `top`.
    FormLayout(int left, int top);

    // A frame around what follows, up to endGroup, which gives its rectangle.
    void beginGroup();
    wxRect endGroup();

    PanelPlace placePanel(wxSize panel, const PanelMarks& marks);
    // Something else, at the panels' left edge under all that is placed.
    wxRect placeBelow(wxSize size);

    // The form's size: everything placed, with a margin to the right and below.
    wxSize formSize() const;

    static constexpr int titleGap = 2;    // between a title and its panel
    static constexpr int panelGap = 6;    // between an axis and the next title
    static constexpr int groupInset = 9;  // between a frame and what it holds
    static constexpr int margin = 8;

private:
    int left;
    int y;
    int right;        // one past the rightmost pixel placed
    int lowest = 0;   // one past the lowest
    int groupTop = -1;
    int groupLeft = 0;
};
