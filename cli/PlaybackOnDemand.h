#pragma once

// --play for tonalis1-render: the playback module, and with it the sound
// libraries, is loaded only when a sound is to be played.

class Wave1;

// Plays the sound as Wave1::play sends it (samples times peak, truncated to
// 16 bits) and returns once it has been heard: true then, or when there is
// nothing to play. False when the module cannot be loaded (said on standard
// error) or the sound could not be played (the sound module has said why on
// standard output).
bool playOnDemand(const Wave1& wave, int peak);
