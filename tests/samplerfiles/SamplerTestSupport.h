#pragma once

// What the sampler file tests share: designs to export and the sound each
// sampled note must hold; a scratch folder per test comes from TestFiles.h.

#include "NoteRender.h"
#include "Patch.h"
#include "TestFiles.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The note as the instrument renders it and Play sends it.
inline std::vector<std::int16_t> noteAsPlayed(const Patch& design, int note)
{
    Wave1 sound;
    renderNote(noteDesignOf(design), note, sound);
    return sound.toPcm16(32767);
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

