#pragma once

// Whether a MIDI system is there to open, asked quietly: RtMidi and the
// libraries below it print a screenful on standard error for every system
// that is missing, so the program looks first and only asks RtMidi for one
// that exists.

// A JACK server runs (one is never started by asking).
bool jackServerRuns();
// The ALSA sequencer can be opened.
bool alsaSequencerExists();
