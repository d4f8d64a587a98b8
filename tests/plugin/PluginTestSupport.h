#pragma once

// What the plugin's tests share: the notes as the instrument renders them,
// and hearing a note through the host from its first sound.

#include "PluginHost.h"

#include "NoteSampleMaker.h"
#include "Patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline constexpr int hostRate = 48000;
// A played note is its render times the velocity's gain and the level's,
// each rounded to single precision: no further than that rounding at full
// scale from the render times those gains.
inline constexpr float playedPrecision = 1.0f / (1 << 24);
inline const fs::path examples = TONALIS1_EXAMPLES_DIR;

inline NoteDesign createDesign()
{
    return noteDesignOf(seriesPatch(220.0f));
}

inline NoteDesign designOfFile(const fs::path& path)
{
    return noteDesignOf(readPatchFile(path));
}

// The note as the instrument renders it at the rate, its sustain loop after it.
inline std::vector<float> noteSound(const NoteDesign& design, int note, int rate)
{
    return makeNoteSample(design, note, rate, 0)->samples;
}

// Strikes the key at the start of a block and returns `frames` of output
// from the start of the first block that sounds: a note not rendered yet
// starts at the start of the block after its sound has come.
inline std::vector<float> heardFromOnset(PluginHost& host, int key, std::size_t frames, int velocity = 127)
{
    // Long blocks: the synchronous worker renders one note ahead per block.
    constexpr std::uint32_t block = PluginHost::maxBlock;
    host.noteOn(0, key, velocity);
    std::vector<float> heard;
    for (int waited = 0; heard.empty() && waited < 100; ++waited) {
        std::vector<float> out = host.run(block);
        if (std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; }))
            heard = std::move(out);
        else
            host.waitForWorker();  // a host whose worker runs on a thread of its own
    }
    while (!heard.empty() && heard.size() < frames) {
        const std::vector<float> out = host.run(block);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    heard.resize(std::min(heard.size(), frames));
    return heard;
}

// Lets go of the key and plays on until its sound has faded.
inline void releaseKey(PluginHost& host, int key)
{
    host.noteOff(0, key);
    host.run(4096);
}

inline void expectSameSound(const std::vector<float>& heard, const std::vector<float>& expected, float gain = 1.0f,
                     const std::string& what = "")
{
    ASSERT_LE(heard.size(), expected.size()) << what;
    ASSERT_FALSE(heard.empty()) << what << ": never heard";
    for (std::size_t k = 0; k < heard.size(); ++k)
        ASSERT_NEAR(heard[k], expected[k] * gain, playedPrecision) << what << ", frame " << k;
}

