#pragma once

#include <wx/string.h>

// What a finished edit changed, and so what of the sound must be rebuilt.
enum class SoundRebuild {
    mixAndOutput,      // the partials or a curve the render reads: render the mix again
    timeEnvelopeOnly,  // only the time envelope: the mix stays, the output is shaped anew
};

// Where the panels hand a finished edit. The window keeps the undo history and
// decides when and where the sound is rendered; a panel without a sink
// rebuilds the sound itself, at once.
//
// A panel changes the curves while the mouse moves, so the design before the
// edit is whatever the sink recorded after the previous one.
class EditSink {
public:
    virtual ~EditSink() = default;
    // The edit's changes are all made; `name` names it in the Edit menu
    // ("Undo Spectrum Stroke").
    virtual void editFinished(const wxString& name, SoundRebuild rebuild) = 0;
};
