#pragma once

// One note's sound, ready to be played at the output's rate: made off the
// audio thread, never changed once made, and handed to the voice engine,
// which plays it and hands it back once no voice uses it any more.
//
// The samples are the note's second and, when the note sustains, its
// sustain loop after it (loopLength samples from loopStart) with a few of
// the loop's samples again after that: a voice held past the loop's end
// goes on from its start.

#include <cstddef>
#include <vector>

struct NoteSample {
    int note = 0;
    // Which design it belongs to: the engine drops a sample of any design
    // but the one it was last told about.
    long designId = 0;
    int rate = 0;
    std::vector<float> samples;
    std::size_t loopStart = 0;
    std::size_t loopLength = 0;  // 0: no sustain; the note ends with its samples
    // The highest frequency it holds, in cycles per sample (at most 0.5):
    // read faster, only a note that holds frequencies near the half rate
    // needs its reading filtered.
    double highestFrequency = 0.5;

    // Where a voice leaves the samples: the loop's end, or the last sample.
    std::size_t soundEnd() const { return loopLength > 0 ? loopStart + loopLength : samples.size(); }
};
