#pragma once

// The marks around the drawing panels: the axis under each panel (frequency
// under the spectral panels, time under the time panels) and the small scale
// at its side (the gain a level gives, the time envelope's gain, the pitch in
// cents). Each mark stands at the column or row whose status-bar readout
// names its value, so the marks and the readouts always agree. Plain
// functions of numbers; labels are UTF-8 ("−" is the minus sign).

#include <string>
#include <vector>

struct AxisTick {
    int at;             // column under a panel, row beside it
    std::string label;  // "2", "5 kHz", "−20 dB"
};

// Under the spectrum and spectral envelope panels: 0 to 5 kHz by 1 kHz, at
// the column of each frequency (frequencyToColumn; 5 kHz is one past the last).
std::vector<AxisTick> frequencyTicks(int columns);
// Under the waveform panel: 0 to 1 s by 0.25 s, at the nearest column of the
// waveform's time scale (width columns to the second).
std::vector<AxisTick> waveformTimeTicks(int width);
// Under the pitch panel: 0 to 1 s by 0.25 s. Each column rules an equal
// segment of samples / columns whole samples, as the readout says, so the
// marks stand a little wider apart than the waveform's and 1 s lies a few
// columns past the last: the curve's last column holds to the end.
std::vector<AxisTick> pitchTimeTicks(int columns, int samples, int rate);

// Beside the spectrum and spectral envelope panels: the gain a level gives
// (+20, 0 and −20 dB) at the nearest row.
std::vector<AxisTick> levelTicks(int height);
// Beside the waveform panel: the gain of the time envelope a stroke through
// the row gives (0, −6 and −20 dB).
std::vector<AxisTick> envelopeTicks(int height);
// Beside the pitch panel: +25, 0 and −25 cents at the nearest row.
std::vector<AxisTick> centsTicks(int height);
