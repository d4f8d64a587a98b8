#pragma once

// One moment of a design, kept so that undo and redo can go back to it
// exactly: what a patch file holds, the form's own fields, and the sound.

#include "Patch.h"

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <vector>

// The normalised mix of one set of partials, pitch ratios and end levels.
// States that differ only in what does not reach the mix (the time envelope,
// the drawn rows) share one, so such an edit never renders. A render on its
// way leaves it not ready.
struct RenderedMix {
    std::vector<float> samples;
    bool ready = false;
};

// The form's fields that belong to the design.
struct FormFields {
    float pitch = 0.0f;
    int partialCount = 0;
    wxString message;
};

struct DesignState {
    Patch design;                       // partials, every curve and the pitch
    float fundamental = 0.0f;           // the list's, which a patch does not hold
    FormFields form;
    std::shared_ptr<RenderedMix> mix;
    // The output is the mix shaped by the time envelope; right after Create
    // it is the mix itself.
    bool enveloped = true;
    long id = 0;                        // tells the saved state from the others

    // What keeping this state costs, the mix counted only when it is its own.
    std::size_t memoryBytes(const DesignState* previous) const;
};

// The design as the sound model and the form hold it now, with a fresh id.
std::shared_ptr<DesignState> captureDesign(const FormFields& form, std::shared_ptr<RenderedMix> mix, bool enveloped);
// Puts the state's partials, curves and fundamental into the sound model.
// The form fields and the sound are the caller's.
void applyDesign(const DesignState& state);

// Whether two states render the same mix: the same partials in the same
// order, pitch ratios and end levels.
bool sameMixInputs(const DesignState& a, const DesignState& b);
// Whether a Save writes the same patch for both: partials, every curve and
// the pitch.
bool samePatch(const DesignState& a, const DesignState& b);
// Whether two states are the same design with the same form fields and output:
// a click that changed nothing is no edit.
bool sameState(const DesignState& a, const DesignState& b);
