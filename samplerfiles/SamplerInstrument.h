#pragma once

// A design made into a multi-sample instrument: one note per sampled key,
// each with the zone of keys it plays, ready for the SoundFont and SFZ
// writers. Every sample is the note exactly as the live instrument plays
// it at the chosen rate (NoteSampleMaker.h): its second and, where the
// design sustains, its sustain loop, which the sampler goes round while the
// key is held; after the loop, the loop again for as long as the release
// lasts, which a sampler plays once the key is let go. How it is played
// (velocity, release) follows the live instrument.

#include "KeyZones.h"
#include "NoteRender.h"
#include "VoiceEngine.h"
#include "Wave1.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class InstrumentProgress;
struct Patch;

struct SampledNote {
    KeyZone zone;
    Wave1 sound;           // the note at zone.root, at the instrument's rate
    int loopStart = 0;     // the sustain loop, in samples of `sound`
    int loopLength = 0;    // 0: none; the note ends with its second
};

// How the samples sound: their rate, and the release of a let-go key.
struct SamplerSound {
    int rate = designRate;
    double releaseSeconds = VoiceEngine::defaultReleaseSeconds;
};

struct SamplerInstrument {
    std::string name;  // what samplers show; the writers fit it to their formats
    KeyRange range;
    int step = 1;
    SamplerSound sound;
    std::vector<SampledNote> notes;  // in key order
};

// The rates Export Instrument offers, the first the one it starts with.
inline constexpr int instrumentRates[] = {44100, 48000, 96000, designRate};

// For the files' comments: "73 notes from C1 to C7, every note, at 44100 Hz".
std::string instrumentSummary(const SamplerInstrument& instrument);

// The name inside the files: the design's file name without its folder and
// extension; a design that has no file yet takes the instrument file's.
std::string instrumentName(const std::filesystem::path& designFile, const std::filesystem::path& instrumentFile);

// Renders every sampled note of the range (keyZones) from the design.
// Empty when cancelled through progress. The range and step must be valid
// for keyZones.
std::optional<SamplerInstrument> renderInstrument(const Patch& design, const std::string& name, KeyRange range,
                                                  int step, InstrumentProgress* progress = nullptr,
                                                  SamplerSound sound = {});
