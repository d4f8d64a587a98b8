#pragma once

// A design made into a multi-sample instrument: one note render per
// sampled key, each with the zone of keys it plays, ready for the
// SoundFont and SFZ writers. The sound of every sample is the instrument's
// own note render (NoteRender.h) as it is; how it is played (velocity,
// release) follows the live instrument.

#include "KeyZones.h"
#include "Wave1.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class InstrumentProgress;
struct Patch;

struct SampledNote {
    KeyZone zone;
    Wave1 sound;  // renderNote at zone.root: designRate samples at designRate
};

struct SamplerInstrument {
    std::string name;  // what samplers show; the writers fit it to their formats
    KeyRange range;
    int step = 1;
    std::vector<SampledNote> notes;  // in key order
};

// The release of a let-go key, as the live instrument fades it.
double samplerReleaseSeconds();

// For the files' comments: "73 notes from C1 to C7, every note, one second
// each at 22050 Hz".
std::string instrumentSummary(const SamplerInstrument& instrument);

// The name inside the files: the design's file name without its folder and
// extension; a design that has no file yet takes the instrument file's.
std::string instrumentName(const std::filesystem::path& designFile, const std::filesystem::path& instrumentFile);

// Renders every sampled note of the range (keyZones) from the design.
// Empty when cancelled through progress. The range and step must be valid
// for keyZones.
std::optional<SamplerInstrument> renderInstrument(const Patch& design, const std::string& name, KeyRange range,
                                                  int step, InstrumentProgress* progress = nullptr);
