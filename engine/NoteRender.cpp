#include "NoteRender.h"

#include "NoteName.h"
#include "Numeric.h"
#include "Patch.h"
#include "Wave1.h"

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
    if (design.fundamental <= 0.0f)
        return kept;
    const double transposition = noteFrequency(note) / design.fundamental;
    const double nyquist = rate / 2.0;
    const double widest = largestRatio(design.pitchRatio);
    for (const PartialTone& tone : design.tones) {
        PartialTone moved = tone;
        moved.freq = toFloat(static_cast<double>(tone.freq) * transposition);
        if (std::fabs(static_cast<double>(moved.freq)) * widest < nyquist)
            kept.push_back(moved);
    }
    return kept;
}

bool renderNote(const NoteDesign& design, int note, Wave1& out, const RenderOptions& options)
{
    const std::vector<PartialTone> tones = noteTones(design, note);
    LevelTotals levels;
    for (const PartialTone& tone : tones)
        levels.add(tone.startLevel);
    Wave1 mix(noteSampleCount, noteSampleRate);
    if (!renderTones(mix, tones, design.pitchRatio, options))
        return false;
    mix.normaliseBy(levels.sum, levels.max);
    if (out.count != noteSampleCount || out.rate != noteSampleRate)
        out = Wave1(noteSampleCount, noteSampleRate);
    out.copyFrom(mix);
    out.applyTimeEnvelopeOf(design.timeEnv, mix);
    return true;
}
