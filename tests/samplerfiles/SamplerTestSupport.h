#pragma once

// What the sampler file tests share: designs to export and the sound each
// sampled note must hold; a scratch folder per test comes from TestFiles.h.

#include "NoteRender.h"
#include "NoteSampleMaker.h"
#include "Patch.h"
#include "TestFiles.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A pure tone: one partial at 220 Hz on the curves Create leaves.
inline Patch toneDesign()
{
    Patch design = seriesPatch(220.0f);
    design.partials = {{0.5f, 220.0f}};
    return design;
}

// A real design with inharmonic partials and a long decay.
inline Patch bellDesign()
{
    return readPatchFile(fs::path(EXAMPLES_DIR) / "bell.tnw");
}

// The note as the live instrument plays it, in 16 bits: its second and,
// when it sustains, its sustain loop and, for the release, the loop again.
struct PlayedNote {
    std::vector<std::int16_t> samples;
    int loopStart = 0;
    int loopLength = 0;
    bool operator==(const PlayedNote&) const = default;
};

inline PlayedNote notePlayed(const Patch& design, int note, int rate = designRate, double releaseSeconds = 0.03)
{
    const auto sample = makeNoteSample(noteDesignOf(design), note, rate, 0);
    std::vector<float> samples(sample->samples.begin(), sample->samples.begin() + static_cast<long>(sample->soundEnd()));
    for (int k = 0; sample->loopLength > 0 && k <= static_cast<int>(std::ceil(releaseSeconds * rate)); ++k)
        samples.push_back(sample->samples[sample->loopStart + static_cast<size_t>(k) % sample->loopLength]);
    Wave1 sound(static_cast<int>(samples.size()), rate);
    std::copy(samples.begin(), samples.end(), sound.data.get());
    return {sound.toPcm16(32767), static_cast<int>(sample->loopStart), static_cast<int>(sample->loopLength)};
}

inline std::vector<std::int16_t> noteAsPlayed(const Patch& design, int note)
{
    return notePlayed(design, note).samples;
}

// Every name in a folder, sorted; hidden ones too.
inline std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

