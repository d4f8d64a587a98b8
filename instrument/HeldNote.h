#pragma once

// A note as a key plays it: struck, held for a while, then let go of and
// faded over the release time, played by the voice engine itself (away
// from any audio thread). What tonalis1-render --note ... --hold writes.

#include "NoteSample.h"
#include "Wave1.h"

// The note held for holdSeconds, then its release: holdSeconds +
// releaseSeconds of sound at the sample's rate.
Wave1 playHeldNote(const NoteSample& sample, double holdSeconds, double releaseSeconds, int velocity = 127);
