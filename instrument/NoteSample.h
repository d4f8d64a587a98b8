#pragma once

// One note's sound, ready to be played at the output's rate: made off the
// audio thread, never changed once made, and handed to the voice engine,
// which plays it and hands it back once no voice uses it any more.

#include <vector>

struct NoteSample {
    int note = 0;
    // Which design it belongs to: the engine drops a sample of any design
    // but the one it was last told about.
    long designId = 0;
    int rate = 0;
    std::vector<float> samples;
};
