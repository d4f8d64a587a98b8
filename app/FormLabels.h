#pragma once

// What makes the form explain itself: each drawing panel's title above it,
// its axis under it and its scale at its side, laid out with FormLayout
// under the form's top row, with a frame around each pair of panels. The
// panels keep their sizes; the form grows around them.

#include "FormLayout.h"

#include <wx/string.h>

#include <vector>

class AxisRuler;
class CEnv;
class CFD;
class CPitch;
class CTD;
class CurvePanel;
class wxStaticText;
class wxWindow;

class FormLabels {
public:
    struct Labelled {
        CurvePanel* panel;
        wxStaticText* title;
        AxisRuler* axis;
        AxisRuler* scale;
    };

    // Labels the four panels of `form` and places them, top to bottom.
    FormLabels(wxWindow* form, CTD* wave, CFD* spectrum, CEnv* envelope, CPitch* pitch);

    // Top to bottom, as placed.
    const std::vector<Labelled>& panels() const { return labelled; }
    // Something more under the last panel's axis, at the panels' left edge.
    wxRect placeBelow(wxSize size) { return layout.placeBelow(size); }
    // The form as far as it is placed.
    wxSize formSize() const { return layout.formSize(); }

    static const char* const waveTitle;
    static const char* const spectrumTitle;
    static const char* const envelopeTitle;
    static const char* const pitchTitle;

private:
    Labelled label(CurvePanel* panel, const wxString& title, AxisRuler* axis, AxisRuler* scale);
    void place(const Labelled& item);

    wxWindow* form;
    FormLayout layout;
    std::vector<Labelled> labelled;
};
