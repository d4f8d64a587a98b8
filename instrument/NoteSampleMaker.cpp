/*
 * Turns one note of a design into the sample a voice plays. Whether the note sustains is settled
 * first from its tones, because that decides both the ending it is rendered with and whether a
 * loop follows the sound. The shorter overload builds a renderer for one call; a caller with many
 * notes passes its own.
 */
#include "NoteSampleMaker.h"

#include "NoteSustain.h"

#include <algorithm>
#include <cmath>

namespace {

// The highest frequency the note's partials reach, at the pitch curve's highest ratio.
double highestFrequencyOf(const std::vector<PartialTone>& tones, const std::vector<float>& pitchRatio, int rate)
{
    double widest = 0.0;
    for (float ratio : pitchRatio)
        widest = std::max(widest, static_cast<double>(std::fabs(ratio)));
    // A partial at 5000 Hz under a highest ratio of 1.2 at rate 48000 gives 5000 * 1.2 / 48000 =
    // 0.125 cycles per sample.
    double highest = 0.0;
    for (const PartialTone& tone : tones)
        highest = std::max(highest, std::fabs(static_cast<double>(tone.freq)) * widest / rate);
    return std::min(highest, 0.5);
}

}  // namespace

std::unique_ptr<NoteSample> makeNoteSample(NoteRenderer& renderer, int note, long designId,
                                           const RenderOptions& options)
{
    const NoteDesign& design = renderer.design();
    const bool held = sustains(design, noteTones(design, note, renderer.rate()));
    RenderedNote rendered;
    if (!renderer.render(note, rendered, options, held ? SoundEnding::hold : SoundEnding::fade))
        return nullptr;
    auto sample = std::make_unique<NoteSample>();
    sample->note = note;
    sample->designId = designId;
    sample->rate = renderer.rate();
    sample->highestFrequency = highestFrequencyOf(rendered.tones, design.pitchRatio, renderer.rate());
    const Wave1& second = rendered.sound;
    sample->samples.assign(second.data.get(), second.data.get() + second.count);
    if (held) {
        const SustainLoop loop = sustainLoopOf(design, rendered, renderer.rate(), sustainGuardSamples);
        // Read before the insert below, so the loop starts right after the rendered sound. With
        // 48000 samples and a loop of 1000, a voice wraps at 49000; the guard samples lie beyond
        // that and are not counted in loopLength.
        sample->loopStart = sample->samples.size();
        sample->loopLength = static_cast<std::size_t>(loop.length);
        sample->samples.insert(sample->samples.end(), loop.samples.begin(), loop.samples.end());
    }
    return sample;
}

std::unique_ptr<NoteSample> makeNoteSample(const NoteDesign& design, int note, int rate, long designId,
                                           const RenderOptions& options)
{
    NoteRenderer renderer(design, rate);
    return makeNoteSample(renderer, note, designId, options);
}
