#pragma once

// Renders partials from explicit inputs, reading no part of the global
// design: the partials and the two curves come as spans, so a worker thread
// can render a snapshot while the window goes on changing the live design.
// (The only shared state it touches is the sine variant chosen at start-up
// and the slow-path counters, both atomic; see VectorSine.h.)

#include "Partial.h"
#include "SineTrack.h"
#include "SoundEnding.h"

#include <span>
#include <vector>

class RenderProgress;
class SavedRunningSums;
class SingleSineTrack;
class Wave1;

struct RenderOptions {
    // Threads to render on; 0 means one per core the process may run on
    // (usableCores, WorkerThreads.h), or fewer when the render is too short
    // to repay starting them. The samples are the same bit for bit whatever
    // the number, and whatever number of them the system lets start.
    int threads = 0;
    // Checked often enough that a cancel stops the render within a few
    // milliseconds, and advanced so that a status bar can show a percentage.
    // May be null.
    RenderProgress* progress = nullptr;
};

// The tones of a design's partials over its end envelope, in list order.
// A partial outside 0 to 5000 Hz reads the nearest end column. Empty when
// the envelope is.
std::vector<PartialTone> tonesOf(std::span<const Partial> partials, std::span<const float> envAmp);

// Adds every tone's rendering to target's samples, in span order, each
// sample rounded to single precision after each addition, without
// normalising. renderPartials is this over tonesOf. Returns false when
// cancelled through options.progress; target's samples are then unspecified.
bool renderTones(Wave1& target, std::span<const PartialTone> tones, std::span<const float> pitchRatio,
                 const RenderOptions& options = {});

// Which sine a render takes. Exact: std::sin's, to the last bit of every
// sample (through the vector sine and its certainty filter), as the
// design's own sound is made. Single: the single-precision sine of
// SingleSine.h, about half the cost, for sounds that need not equal one
// rendered exactly; it gives the same bits on every processor too.
enum class SineAccuracy { exact, single };

// renderTones with the partials ending as `ending` says, on a track
// computed beforehand (sineScaleTrack(target.count, target.rate,
// pitchRatio), which every note of one design at one rate shares; a track of
// another length is not used), adding only to the samples from firstSample
// on, each exactly as a render of the whole buffer would, with the sine
// `accuracy` says; the single-precision sine reads what `singleTrack` made
// of that same track beforehand, where given.
struct TrackedRender {
    std::span<const PartialTone> tones;
    std::span<const float> pitchRatio;
    std::span<const double> sineScale;
    SoundEnding ending = SoundEnding::fade;
    int firstSample = 0;
    SineAccuracy accuracy = SineAccuracy::exact;
    const SingleSineTrack* singleTrack = nullptr;
};
bool renderTonesOnTrack(Wave1& target, const TrackedRender& what, const RenderOptions& options = {});

// Overwrites target with the sum of every tone's rendering, in span order:
// the same samples as clearing target and calling renderTones. It starts
// from the latest running sum `sums` holds for the same leading tones and
// keeps a few sums of this render there for the next one
// (SavedRunningSums.h). Returns false when cancelled, keeping nothing.
bool renderMix(Wave1& target, std::span<const PartialTone> tones, std::span<const float> pitchRatio,
               SavedRunningSums& sums, const RenderOptions& options = {});

// Adds every partial's rendering to target's samples, in span order, each
// sample rounded to single precision after each addition, without
// normalising: the same samples as renderAll (SoundModel.h) before its normalise,
// given the same partials and curves. target's count and rate shape the
// sound. With an empty curve, or no sample, nothing is added.
// Returns false when cancelled through options.progress; target's samples
// are then unspecified.
bool renderPartials(Wave1& target, std::span<const Partial> partials, std::span<const float> pitchRatio,
                    std::span<const float> envAmp, const RenderOptions& options = {});

// Overwrites target with one partial: renderPartial (SoundModel.h) on explicit
// curves. With an empty curve or no sample, target becomes silence.
void renderPartialOver(Wave1& target, Partial partial, std::span<const float> pitchRatio,
                       std::span<const float> envAmp);
