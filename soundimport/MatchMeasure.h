#pragma once

// How close a design's render y comes to a sound x, both one second at
// 22050 Hz from the sound's start: the magnitudes |X|, |Y| of a 1024-point
// Hann STFT, hop 256, frames centred on samples 0, 256, ... (512 zeros
// padded at each end), y first scaled by the one gain that best fits |X|
// (least squares on the magnitudes).
//   SC    = || |X| - |Y| || / || |X| ||, over every bin (Frobenius norms).
//   LSD5K = the mean over frames of the RMS over the bins below 5 kHz of the
//           difference in dB, both floored at -80 dB below the largest |X|.

#include <span>

struct SoundMatch {
    double spectralConvergence = 1.0;  // SC: 0 is the same spectrum
    double logSpectralDistance = 0.0;  // LSD5K, dB
    double gain = 0.0;                 // the gain that best fits y to x

    // 1 - SC in whole percent, never below 0: "match 87 %".
    int percent() const;
};

// Over the first 22050 samples of each (fewer are padded with zeros).
SoundMatch measureMatch(std::span<const float> sound, std::span<const float> render);
