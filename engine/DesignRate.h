#pragma once

// The design's own sound is one second at 22050 Hz: the rate at which its
// arithmetic is stated, that Play, Loop and Export Sound play, and at
// which a note at the design's fundamental is the design's sound bit for
// bit. Notes play at other rates too (NoteRender.h), keeping its times.
constexpr int designRate = 22050;
constexpr int designSampleCount = designRate;
