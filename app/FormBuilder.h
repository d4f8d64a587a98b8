#pragma once

// Building the form: the template's controls and drawing panels, the
// members its fields show, the panels' curves, and the piano strip that the
// program adds under the panels. What the form does is the view's
// (Tonalis1View); the titles, axes and scales around the panels are
// FormLabels'.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class CEnv;
class CFD;
class CPitch;
class CTD;
class EditSink;
class FormLabels;
class PianoStrip;
class wxScrolledWindow;
class wxWindow;

// The four drawing panels, as the template places them.
struct FormPanels {
    CEnv* envelope = nullptr;
    CPitch* pitch = nullptr;
    CTD* wave = nullptr;
    CFD* spectrum = nullptr;
};

// The form, template 101, in `parent`. A window smaller than the form
// scrolls it; its size is the template's until more is placed on it.
wxScrolledWindow* loadForm(wxWindow* parent);

FormPanels findPanels(wxWindow* form);

// Ties the pitch box, the message line and the Partials box to the members
// they show, for the form's data exchange.
void bindFields(wxWindow* form, float* pitch, wxString* message, int* partialCount);

// Creates every panel's curves at once, so that a design opened before the
// first paint keeps every one of them, and hands the panels' finished edits
// to `sink`.
void prepareCurves(const FormPanels& panels, EditSink* sink);

// The on-screen piano, as wide as the panels, under the last one's axis:
// `play(note, on)` plays what it is pressed on.
PianoStrip* makePianoStrip(wxWindow* form, FormLabels& labels, int width, std::function<void(int, bool)> play);
