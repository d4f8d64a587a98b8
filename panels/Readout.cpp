/*
 * Turns panel points and plain numbers into status text. The panel readouts convert a column and a
 * row to physical values, then join the strings of the format functions. Those print with
 * snprintf, and signed values go through withMinusSign() afterwards, which looks only at the first
 * character.
 */
#include "Readout.h"

#include "PanelMath.h"
#include "Wave1.h"

#include <cmath>
#include <cstdio>

namespace {

const char* const minusSign = "\u2212";

// printf's text with its ASCII minus turned into the typographic one.
std::string withMinusSign(std::string text)
{
    if (!text.empty() && text[0] == '-')
        text.replace(0, 1, minusSign);
    return text;
}

template <typename... Values>
std::string format(const char* pattern, Values... values)
{
    char text[96];
    // Longer text is cut to 95 characters and still ends in a NUL.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Whole values print without a sign of zero: "0 ct", never "-0 ct".
double withoutNegativeZero(double value, double unit)
{
    // With a unit of 0.1, -0.04 becomes 0 while -0.06 stays and prints as -0.1.
    return std::fabs(value) < unit / 2 ? 0.0 : value;
}

}  // namespace

NearestNote nearestNote(double hz)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const double midi = 69.0 + 12.0 * std::log2(hz / 440.0);
    const long note = std::lround(midi);
    const long pitchClass = ((note % 12) + 12) % 12;
    // 2976.2 Hz gives midi 102.09, so note 102, class 6 and octave 96 / 12 - 1 = 7: F#7, 9 cents
    // sharp. Taking off the class first makes the division exact, below note 0 too.
    const long octave = (note - pitchClass) / 12 - 1;
    return {names[pitchClass] + std::to_string(octave), static_cast<int>(std::lround((midi - note) * 100.0))};
}

std::string formatCents(double cents)
{
    cents = withoutNegativeZero(cents, 0.1);
    return withMinusSign(format(cents > 0 ? "+%.1f ct" : "%.1f ct", cents));
}

std::string formatFrequency(double hz)
{
    std::string text = format("%.1f Hz", hz);
    if (hz > 0.0) {
        const NearestNote note = nearestNote(hz);
        text += "  " + note.name + " " + withMinusSign(format(note.cents > 0 ? "+%d ct" : "%d ct", note.cents));
    }
    return text;
}

std::string formatGainDecibels(double gain)
{
    // Written as a negation so that NaN lands here too, along with zero and negative gains.
    if (!(gain > 0.0))
        return std::string(minusSign) + "\u221e dB";
    const double decibels = withoutNegativeZero(20.0 * std::log10(gain), 0.1);
    return withMinusSign(format(decibels > 0 ? "+%.1f dB" : "%.1f dB", decibels));
}

std::string formatMilliseconds(double seconds)
{
    return format("%.0f ms", seconds * 1000.0);
}

std::string spectralReadout(int x, int y, int width, int height)
{
    const double gain = Wave1::levelToGain(rowToLevel(y, height));
    return formatFrequency(columnToFrequency(x, width)) + "   " + formatGainDecibels(gain);
}

// The segment length is in whole samples: 22050 over 600 columns is 36, so column 100 starts at
// sample 3600.
std::string pitchReadout(int x, int y, int columns, int height, int samples, int rate)
{
    // Column x rules the x-th equal segment of the sound.
    const double segmentStart = static_cast<double>(x) * (samples / columns);
    const double cents = 1200.0 * std::log2(rowToRatio(y, height));
    return formatMilliseconds(segmentStart / rate) + "   " + formatCents(cents);
}

std::string waveformReadout(int x, int y, int width, int height, int samples, int rate)
{
    // Here the fraction is kept, so column 100 of 600 falls on sample 3675 of 22050.
    const double sample = static_cast<double>(x) * samples / width;
    const double gain = 1.0 - static_cast<double>(y) / height;
    return formatMilliseconds(sample / rate) + "   " + formatGainDecibels(gain);
}
