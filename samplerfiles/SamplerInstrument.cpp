#include "SamplerInstrument.h"

#include "InstrumentProgress.h"
#include "NoteName.h"
#include "NoteRender.h"
#include "Patch.h"
#include "VoiceEngine.h"

double samplerReleaseSeconds()
{
    return VoiceEngine::defaultReleaseSeconds;
}

std::string instrumentSummary(const SamplerInstrument& instrument)
{
    return std::to_string(instrument.notes.size()) + (instrument.notes.size() == 1 ? " note" : " notes") + " from " +
           noteName(instrument.range.low) + " to " + noteName(instrument.range.high) + ", " +
           stepText(instrument.step) + ", one second each at " + std::to_string(designRate) + " Hz";
}

std::string instrumentName(const std::filesystem::path& designFile, const std::filesystem::path& instrumentFile)
{
    const std::filesystem::path& named = designFile.filename().empty() ? instrumentFile : designFile;
    return named.stem().string();
}

std::optional<SamplerInstrument> renderInstrument(const Patch& design, const std::string& name, KeyRange range,
                                                  int step, InstrumentProgress* progress)
{
    SamplerInstrument instrument{name, range, step, {}};
    const std::vector<KeyZone> zones = keyZones(range, step);
    const NoteDesign notes = noteDesignOf(design);
    if (progress != nullptr)
        progress->start(static_cast<int>(zones.size()));
    RenderOptions options;
    options.progress = progress != nullptr ? &progress->noteProgress() : nullptr;
    for (const KeyZone& zone : zones) {
        SampledNote sampled{zone, Wave1()};
        if (!renderNote(notes, zone.root, designRate, sampled.sound, options))
            return std::nullopt;
        instrument.notes.push_back(std::move(sampled));
        if (progress != nullptr)
            progress->noteDone();
    }
    return instrument;
}
