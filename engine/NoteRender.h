#pragma once

// A design played at another pitch: the entry point that the instrument,
// its plugin and the sampler exports share, next to the renderer and, like
// a render off the window's thread, reading a copy of the design.
//
// A note is the design transposed to the note's equal-tempered frequency:
// every partial's frequency times (note frequency / the design's
// fundamental), rounded to single precision, each partial keeping its own
// level and its own end level, as a sampler transposes a recording. The
// pitch curve and the time envelope apply as drawn. A partial whose
// frequency times the largest pitch ratio would reach half the sample rate
// is left out, and the mix is normalised by the levels of the partials that
// are kept, exactly as a design made of them alone. The time envelope is
// always applied, so every note ends in the envelope's fade to silence.
// At the design's own fundamental a note is the design's sound bit for bit.

#include "Partial.h"
#include "PartialRenderer.h"

#include <vector>

class Wave1;
struct Patch;

// Every note is one second at the design's own rate.
constexpr int noteSampleRate = 22050;
constexpr int noteSampleCount = 22050;

struct NoteDesign {
    std::vector<PartialTone> tones;  // the partials at the design's own pitch
    std::vector<float> pitchRatio;
    std::vector<float> timeEnv;
    float fundamental = 0.0f;        // Hz; 0 when it has none, and every note is silence

    // Equal designs give equal notes: every number compared as it is.
    bool operator==(const NoteDesign&) const = default;
};

// The pitch of the design's last Create or the one its patch holds; with
// none (0, or not a finite positive number), its lowest positive partial;
// with none of those either, 0.
float fundamentalOf(const Patch& patch);
NoteDesign noteDesignOf(const Patch& patch);

// The note's partials, in list order: those that fit below half the rate.
std::vector<PartialTone> noteTones(const NoteDesign& design, int note, int rate = noteSampleRate);

// Renders one note into `out`, which becomes noteSampleCount samples at
// noteSampleRate. Returns false when cancelled through options.progress;
// `out` is then unspecified.
bool renderNote(const NoteDesign& design, int note, Wave1& out, const RenderOptions& options = {});
