#pragma once

// What every partial of one render shares: for each of n samples at `rate`,
// the pitch ratio times the angle of the running time (ratio * w), so that a
// partial's sine argument at sample k is track[k] times its frequency. Needs
// a pitch curve of at least one column. At every rate the running time and
// the pitch ratio are the design's own, as they run at 22050 Hz, read at
// each sample's instant (RunningTime, SampleClock.h): a sound at any rate
// keeps the design's tuning and its pitch curve's times.

#include <span>
#include <vector>

std::vector<double> sineScaleTrack(int n, int rate, std::span<const float> pitchRatio);
