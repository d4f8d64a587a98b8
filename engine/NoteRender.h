#pragma once

// A design played at another pitch and at any rate: the entry point that
// the instrument, its plugin and the sampler exports share, next to the
// renderer and, like a render off the window's thread, reading a copy of
// the design.
//
// A note is the design transposed to the note's equal-tempered frequency:
// every partial's frequency times (note frequency / the design's
// fundamental), rounded to single precision, each partial keeping its own
// level and its own end level, as a sampler transposes a recording. The
// pitch curve and the time envelope apply as drawn. A partial whose
// frequency times the largest pitch ratio would reach half the sample rate
// is left out, and the mix is normalised by the levels of the partials that
// are kept, exactly as a design made of them alone.
//
// A note is one second at the rate it is played at, by one code path for
// every rate, whose arithmetic carries the design's to that rate so that
// everything keeps its time in seconds:
// - The time axis: the design's running time (a SampleClock ticking at
//   22050 Hz, drift and all) read at each sample's instant k / rate, on the
//   straight line between the two ticks around it (RunningTime).
// - The pitch ratio: the design's ratio track, each column's ratio
//   followed by the one-pole smoothing per 22050 Hz sample, read at each
//   instant in the same way; its product with the time's angle is the
//   track every partial's sine argument multiplies, shared by every note of
//   the design at that rate (sineScaleTrack).
// - The curves' columns (the pitch curve's segments, the time envelope's):
//   each begins at the first sample at or after the instant it begins at
//   22050 Hz, and the remainder after the last column is the final fade's
//   (ColumnTiming).
// - The gain lines: each partial's runs from the note's first sample to its
//   last, its fade from the last segment sample to the end; the time
//   envelope's fade from its last column's last sample to the end.
// - The sine: at 22050 Hz the exact one (std::sin's to the last bit, as the
//   design's own sound has it); at any other rate the renderer's
//   single-precision sine (SingleSine.h), its gain line in single precision
//   too, within 1.5e-6 of the true sine below a twentieth of the rate and
//   1.2e-5 up to the half rate: a third of the exact sine's cost, and some
//   500 times below the phase noise that the running time's angle, rounded
//   to single precision at every rate, gives a partial. It too gives the
//   same bits on every processor and any number of threads.
// At 22050 Hz every step is the design's own, so a note at the design's
// fundamental is the design's sound bit for bit. At 48000 Hz a note brought
// back to 22050 Hz matches its 22050 Hz render within -60 dB of its level
// below 10 kHz (the tests measure -63.6 to -72 dB).
//
// Its second ends faded, as the design's own does, or held (SoundEnding.h),
// for a note that sustains while its key is down: then every sample before
// heldFrom() is the faded render's, and the ones after it go on without the
// final fades.

#include "DesignRate.h"
#include "Partial.h"
#include "PartialRenderer.h"
#include "SingleSineTrack.h"
#include "SoundEnding.h"
#include "Wave1.h"

#include <optional>
#include <vector>

struct Patch;

// A note plays at any rate from lowestNoteRate to highestNoteRate.
constexpr int lowestNoteRate = 8000;
constexpr int highestNoteRate = 192000;

// What a design is as an instrument. Equal designs give equal notes.
struct NoteDesign {
    std::vector<PartialTone> tones;  // the partials at the design's own pitch
    std::vector<float> pitchRatio;
    std::vector<float> timeEnv;
    float fundamental = 0.0f;        // Hz; 0 when it has none, and every note is silence

    bool operator==(const NoteDesign&) const = default;
};

// The pitch of the design's last Create or the one its patch holds; with
// none (0, or not a finite positive number), its lowest positive partial;
// with none of those either, 0.
float fundamentalOf(const Patch& patch);
NoteDesign noteDesignOf(const Patch& patch);

// The note's partials at `rate`, in list order: those that stay below half
// the rate at the pitch curve's highest ratio.
std::vector<PartialTone> noteTones(const NoteDesign& design, int note, int rate);

// The first sample of a held second that differs from the faded one, for
// a second of `count` samples at `rate`: where the time envelope's fade or
// the partials' fade would begin.
int heldFrom(int count, int rate, int pitchColumns, int timeColumns);

// One note's second, with what its sustain needs: how the mix was scaled.
struct RenderedNote {
    Wave1 sound;               // rate samples at rate
    Wave1::MixScale scale;     // the mix's normalisation
    std::vector<PartialTone> tones;
};

// Renders the notes of one design at one rate. What every note shares, the
// track of the running time and the pitch curve's ratios per sample and what
// the single-precision sine reads of it, is computed once, for the first
// note or by prepare(). The design must outlive the renderer, which serves
// one thread at a time.
class NoteRenderer {
public:
    NoteRenderer(const NoteDesign& design, int rate);

    int rate() const { return sampleRate; }
    const NoteDesign& design() const { return noteDesign; }

    // False when cancelled through options.progress; `out` is then unspecified.
    bool render(int note, RenderedNote& out, const RenderOptions& options = {},
                SoundEnding ending = SoundEnding::fade);
    // Makes what every note shares now, so that the first note struck does
    // not wait for it.
    void prepare();

private:
    std::span<const double> track();
    const SingleSineTrack* single() const;
    // Replaces the faded mix's last samples by the held ones.
    bool holdMixEnd(RenderedNote& note, Wave1& mix, const RenderOptions& options);

    const NoteDesign& noteDesign;
    int sampleRate;
    SineAccuracy accuracy;
    std::vector<double> sharedTrack;
    std::optional<SingleSineTrack> singleTrack;  // at every rate but the design's
};

// One note, faded, for a caller that renders just one: `out` becomes `rate`
// samples at `rate`. False when cancelled through options.progress.
bool renderNote(const NoteDesign& design, int note, int rate, Wave1& out, const RenderOptions& options = {});
