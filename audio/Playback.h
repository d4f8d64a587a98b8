#pragma once

// Playing a waveform buffer, for callers that must know whether it was heard.

class Wave1;

// Wave1::play, telling the outcome: false when the device could not be
// opened or refused the sound (the audio module has printed why), true once
// the sound has been played whole, or when there was nothing to play.
bool playWave(const Wave1& wave, int peak);
