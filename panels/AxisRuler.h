#pragma once

// The marks of one edge of a drawing panel: under it, a tick and a label at
// each column of its axis; beside it (at its right), a tick and a label at
// each row of its scale. Drawn in the form's font and a quiet grey; it takes
// no input and no focus.
//
// The ruler stands outside the panel, so `origin` says where the panel's
// column 0 (under it) or row 0 (beside it) lies in the ruler's own pixels.

#include "PanelScales.h"

#include <wx/window.h>

#include <vector>

class wxDC;

class AxisRuler : public wxWindow {
public:
    enum class Edge { below, beside };

    AxisRuler(wxWindow* parent, Edge edge, std::vector<AxisTick> ticks);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The size that holds every label, for a panel `panelLength` pixels along
    // the ruler, and where the panel's edge starts inside it.
    wxSize fittingSize(int panelLength) const;
    int origin() const;

    Edge edge() const { return side; }
    const std::vector<AxisTick>& ticks() const { return marks; }

    // The ticks and labels into any drawing context whose origin is the
    // ruler's top-left corner; printing uses it too.
    void drawRuler(wxDC& dc) const;

    static constexpr int tickLength = 4;

private:
    void OnPaint(wxPaintEvent& event);
    wxSize labelExtent(const AxisTick& tick) const;
    // Half a label's length along the ruler, and a pixel to spare.
    int halfLabel(const AxisTick& tick) const;

    Edge side;
    std::vector<AxisTick> marks;
};

extern const wxColour rulerGrey;  // (90, 90, 90)
