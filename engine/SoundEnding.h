#pragma once

// How a rendered second ends. Faded, as the design's own sound does: each
// partial fades out over the samples after the pitch curve's last segment,
// and the time envelope fades from its last column to silence. Held, for a
// note that sustains while its key is down: each partial's gain line runs
// on to the last sample and the time envelope's last column holds, so that
// the sustain takes over from the second's end with no gap.
enum class SoundEnding { fade, hold };
