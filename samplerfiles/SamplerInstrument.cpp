/*
 * Turns a design into the notes of a sampler instrument and words its name and summary.
 * renderInstrument splits the range into key zones and renders each zone's root through one shared
 * renderer; sampledNote then adds the release tail to a looped note. Progress is optional and also
 * carries a cancel into the render.
 */
#include "SamplerInstrument.h"

#include "InstrumentProgress.h"
#include "NoteName.h"
#include "NoteSampleMaker.h"
#include "Patch.h"

#include <algorithm>
#include <cmath>

std::string instrumentSummary(const SamplerInstrument& instrument)
{
    return std::to_string(instrument.notes.size()) + (instrument.notes.size() == 1 ? " note" : " notes") + " from " +
           noteName(instrument.range.low) + " to " + noteName(instrument.range.high) + ", " +
           stepText(instrument.step) + ", at " + std::to_string(instrument.sound.rate) + " Hz";
}

std::string instrumentName(const std::filesystem::path& designFile, const std::filesystem::path& instrumentFile)
{
    // An empty path, or one ending in a slash, has no file name. Only the last extension is cut:
    // "Bell.v2.txt" gives "Bell.v2".
    const std::filesystem::path& named = designFile.filename().empty() ? instrumentFile : designFile;
    return named.stem().string();
}

namespace {

// The note as the live instrument plays it, with the loop repeated after
// its end for as long as the release lasts.
SampledNote sampledNote(const NoteSample& sample, const KeyZone& zone, double releaseSeconds)
{
    std::vector<float> samples(sample.samples.begin(), sample.samples.begin() + static_cast<long>(sample.soundEnd()));
    if (sample.loopLength > 0) {
        // Rounded up plus one, so the tail outlasts the release: 0.5 s at 44100 Hz gives 22051
        // samples.
        const auto release = static_cast<std::size_t>(std::ceil(releaseSeconds * sample.rate)) + 1;
        // Wraps inside the loop: with a loopLength of 100, k = 250 reads loopStart + 50.
        for (std::size_t k = 0; k < release; ++k)
            samples.push_back(sample.samples[sample.loopStart + k % sample.loopLength]);
    }
    // The copy began at sample 0, so the loop points stay valid in the longer sound.
    SampledNote note{zone, Wave1(static_cast<int>(samples.size()), sample.rate), static_cast<int>(sample.loopStart),
                     static_cast<int>(sample.loopLength)};
    std::copy(samples.begin(), samples.end(), note.sound.data.get());
    return note;
}

}  // namespace

std::optional<SamplerInstrument> renderInstrument(const Patch& design, const std::string& name, KeyRange range,
                                                  int step, InstrumentProgress* progress, SamplerSound sound)
{
    SamplerInstrument instrument{name, range, step, sound, {}};
    // Keys 60 to 67 with step 3 give roots 60, 63, 66 and 67: four renders.
    const std::vector<KeyZone> zones = keyZones(range, step);
    const NoteDesign notes = noteDesignOf(design);
    NoteRenderer renderer(notes, sound.rate);
    if (progress != nullptr)
        progress->start(static_cast<int>(zones.size()));
    RenderOptions options;
    options.progress = progress != nullptr ? &progress->noteProgress() : nullptr;
    for (const KeyZone& zone : zones) {
        const std::unique_ptr<NoteSample> sample = makeNoteSample(renderer, zone.root, 0, options);
        // One missing note drops those already rendered.
        if (sample == nullptr)
            return std::nullopt;
        instrument.notes.push_back(sampledNote(*sample, zone, sound.releaseSeconds));
        if (progress != nullptr)
            progress->noteDone();
    }
    return instrument;
}
