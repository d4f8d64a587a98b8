#pragma once

// Which keys an exported instrument samples and which keys each sample
// plays. A sampler plays a key from the sample whose zone holds it,
// transposed by the key's distance from the sample's root; the zones here
// give every key of the range to its nearest sample, so no key is ever
// transposed by more than half the step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// MIDI notes, both ends included.
struct KeyRange {
    int low = 0;
    int high = 0;
};

// What an instrument samples unless told otherwise: every MIDI note, C-1 to
// G9, as the live instrument plays every one (the computer keys reach all of
// them, and a MIDI keyboard or a sequencer may send any), so that no key a
// sampler is sent stays silent where the live instrument sounds.
constexpr KeyRange everyMidiKey{0, 127};

// The keys low..high play the sample rendered at root.
struct KeyZone {
    int root = 0;
    int low = 0;
    int high = 0;
};

// Semitones between sampled notes: every note, or every 2, 3 or 4 semitones.
// Four keeps every key within two semitones of its sample, where a
// transposed sample still sounds like the design.
constexpr int smallestKeyStep = 1;
constexpr int largestKeyStep = 4;

// The notes sampled are low, low + step, ... and high itself, so both ends
// of the range sound untransposed. A key halfway between two samples goes
// to the upper one: played down, a sample never has partials pushed above
// the half sample rate it was rendered for. The zones are in key order and
// cover the range without gap or overlap. Needs 0 <= low <= high <= 127
// and a step from smallestKeyStep to largestKeyStep.
std::vector<KeyZone> keyZones(KeyRange range, int step);

// "C1-C7", "24-96", "C-1-G9", or one key alone ("C4"): each end a note
// number or name as parseNote reads it, the low end first.
std::optional<KeyRange> parseKeyRange(std::string_view text);
// "C1-C7"
std::string keyRangeText(KeyRange range);
// "every note", "every 3 semitones"
std::string stepText(int step);
