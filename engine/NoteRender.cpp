/*
 * Renders a design transposed to a note. noteDesignOf reduces a patch to tones, curves and a
 * fundamental, which NoteRenderer turns into one second of sound per note. render transposes and
 * filters the tones, sums them into a mix, normalises it, replaces its end with held samples if
 * asked, and applies the time envelope last. The track and its single-precision form are made on
 * first use and kept for later notes.
 */
#include "NoteRender.h"

#include "ColumnTiming.h"
#include "NoteName.h"
#include "Numeric.h"
#include "Patch.h"

#include <algorithm>
#include <cmath>

namespace {

bool isUsablePitch(float pitch)
{
    return std::isfinite(pitch) && pitch > 0.0f;
}

// The largest frequency factor the pitch curve applies.
double largestRatio(const std::vector<float>& pitchRatio)
{
    double largest = 0.0;
    for (float ratio : pitchRatio)
        largest = std::max(largest, static_cast<double>(std::fabs(ratio)));
    return largest;
}

}  // namespace

float fundamentalOf(const Patch& patch)
{
    if (isUsablePitch(patch.pitch))
        return patch.pitch;
    float lowest = 0.0f;
    // A lowest of 0 means none found yet; isUsablePitch has already ruled 0 out as a frequency.
    for (const Partial& partial : patch.partials)
        if (isUsablePitch(partial.freq) && (lowest == 0.0f || partial.freq < lowest))
            lowest = partial.freq;
    return lowest;
}

NoteDesign noteDesignOf(const Patch& patch)
{
    NoteDesign design;
    design.tones = tonesOf(patch.partials, patch.envelope);
    design.pitchRatio = pitchRatiosOf(patch);
    design.timeEnv = patch.timeEnvelope;
    design.fundamental = fundamentalOf(patch);
    return design;
}

std::vector<PartialTone> noteTones(const NoteDesign& design, int note, int rate)
{
    std::vector<PartialTone> kept;
    // Without a fundamental there is nothing to transpose from, and the division below would be by
    // zero.
    if (design.fundamental <= 0.0f)
        return kept;
    const double transposition = noteFrequency(note) / design.fundamental;
    const double nyquist = rate / 2.0;
    const double widest = largestRatio(design.pitchRatio);
    for (const PartialTone& tone : design.tones) {
        PartialTone moved = tone;
        moved.freq = toFloat(static_cast<double>(tone.freq) * transposition);
        // Tested at the curve's largest ratio, so that a kept partial stays below half the rate
        // along the whole curve. At 48000 Hz with a largest ratio of 2, a partial at 12000 Hz
        // reaches 24000 and is dropped, because the comparison is strict.
        if (std::fabs(static_cast<double>(moved.freq)) * widest < nyquist)
            kept.push_back(moved);
    }
    return kept;
}

int heldFrom(int count, int rate, int pitchColumns, int timeColumns)
{
    // The partials fade from the first sample after the pitch curve's last
    // segment; the time envelope from the last sample of its last column,
    // whose own value is the same either way.
    const int partialFade = pitchColumns > 0 ? ColumnTiming(count, rate, pitchColumns).remainderBegin() : count;
    const int envelopeFade = timeColumns > 0 ? ColumnTiming(count, rate, timeColumns).remainderBegin() : count;
    // The earlier fade decides. For one second at 22050 Hz, 100 pitch columns end at 22000 and
    // 1024 time columns at 21504, so the result is 21504.
    return std::min({partialFade, envelopeFade, count});
}

NoteRenderer::NoteRenderer(const NoteDesign& design, int rate)
    : noteDesign(design), sampleRate(rate), accuracy(rate == designRate ? SineAccuracy::exact : SineAccuracy::single)
{
}

std::span<const double> NoteRenderer::track()
{
    if (sharedTrack.empty() && !noteDesign.pitchRatio.empty())
        sharedTrack = sineScaleTrack(sampleRate, sampleRate, noteDesign.pitchRatio);
    // Must come after sharedTrack is filled, since it is built from that data. An empty pitch
    // curve leaves both unmade.
    if (accuracy == SineAccuracy::single && !sharedTrack.empty() && !singleTrack)
        singleTrack.emplace(sharedTrack.data(), 0, sampleRate);
    return sharedTrack;
}

void NoteRenderer::prepare()
{
    track();
}

const SingleSineTrack* NoteRenderer::single() const
{
    return singleTrack ? &*singleTrack : nullptr;
}

bool NoteRenderer::render(int note, RenderedNote& out, const RenderOptions& options, SoundEnding ending)
{
    out.tones = noteTones(noteDesign, note, sampleRate);
    LevelTotals levels;
    for (const PartialTone& tone : out.tones)
        levels.add(tone.startLevel);
    Wave1 mix(sampleRate, sampleRate);
    // The order matters: braces evaluate left to right, so track() has built the single-precision
    // form before single() looks for it. The other way round, the first note without a prepare()
    // would get a null pointer.
    const TrackedRender faded{out.tones, noteDesign.pitchRatio, track(), SoundEnding::fade, 0, accuracy, single()};
    if (!renderTonesOnTrack(mix, faded, options))
        return false;
    out.scale = mix.normaliseBy(levels.sum, levels.max);
    // Comes after the normalisation, because holdMixEnd writes samples already scaled by out.scale
    // into the mix.
    if (ending == SoundEnding::hold && !holdMixEnd(out, mix, options))
        return false;
    // A sound left from an earlier note at the same rate is reused.
    if (out.sound.count != sampleRate || out.sound.rate != sampleRate)
        out.sound = Wave1(sampleRate, sampleRate);
    out.sound.copyFrom(mix);
    out.sound.applyTimeEnvelopeOf(noteDesign.timeEnv, mix, ending);
    return true;
}

// The partials' held samples are rendered apart, from where their fade
// would begin, and scaled as the faded mix was, so that every sample before
// the fade stays the faded render's.
bool NoteRenderer::holdMixEnd(RenderedNote& note, Wave1& mix, const RenderOptions& options)
{
    const int pitchColumns = static_cast<int>(noteDesign.pitchRatio.size());
    // Zero time columns leave the envelope out, so this is where the partials' fade alone begins;
    // the envelope's own ending is settled by the ending passed to applyTimeEnvelopeOf.
    const int fadeStart = heldFrom(sampleRate, sampleRate, pitchColumns, 0);
    // Without a remainder there is no fade to replace: at 22050 Hz, 50 columns of 441 samples fill
    // the whole second.
    if (pitchColumns == 0 || fadeStart >= sampleRate)
        return true;
    Wave1 held(sampleRate, sampleRate);
    const TrackedRender rest{note.tones, noteDesign.pitchRatio, track(), SoundEnding::hold, fadeStart, accuracy, single()};
    if (!renderTonesOnTrack(held, rest, options))
        return false;
    for (int k = fadeStart; k < sampleRate; ++k)
        mix.data[k] = note.scale.apply(held.data[k]);
    return true;
}

bool renderNote(const NoteDesign& design, int note, int rate, Wave1& out, const RenderOptions& options)
{
    NoteRenderer renderer(design, rate);
    RenderedNote rendered;
    if (!renderer.render(note, rendered, options))
        return false;
    // Reached only after a complete render, so a cancelled one leaves the caller's out as it was.
    out = std::move(rendered.sound);
    return true;
}
