#pragma once

// Playing a waveform buffer, for callers that must know whether it was heard.

#include <cstdint>

class Wave1;

// Wave1::play, telling the outcome: false when the device could not be
// opened or refused the sound (the audio module has printed why), true once
// the sound has been played whole, or when there was nothing to play.
bool playWave(const Wave1& wave, int peak);
// The same for a block already converted: count 16-bit mono samples at rate.
bool playPcm16(const std::int16_t* block, int count, int rate);
