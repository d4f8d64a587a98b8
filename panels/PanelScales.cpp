/*
 * Works out where the marks of each panel's axis and side scale stand, and their labels. Each side
 * scale turns the panel's row-to-value formula round and solves it for the row of a round value.
 * These formulas are copies of the panel arithmetic, so a change to one has to be made in the
 * other, or marks and readouts drift apart.
 */
#include "PanelScales.h"

#include "Curves.h"

#include <cmath>

namespace {

const char* const minusSign = "\u2212";

int nearest(double value)
{
    return static_cast<int>(std::lround(value));
}

// "+20 dB", "0 dB", "−20 dB"
std::string signedLabel(int value, const char* unit)
{
    const std::string sign = value > 0 ? "+" : value < 0 ? minusSign : "";
    return sign + std::to_string(std::abs(value)) + " " + unit;
}

// Indexed by the quarter, 0 to 4, in both time scales.
const char* const quarterLabels[] = {"0", "0.25", "0.5", "0.75", "1 s"};

}  // namespace

std::vector<AxisTick> frequencyTicks(int columns)
{
    std::vector<AxisTick> ticks;
    for (int kHz = 0; kHz <= 5; ++kHz)
        ticks.push_back({frequencyToColumn(1000.0f * static_cast<float>(kHz), columns),
                         kHz == 5 ? "5 kHz" : std::to_string(kHz)});
    return ticks;
}

std::vector<AxisTick> waveformTimeTicks(int width)
{
    std::vector<AxisTick> ticks;
    for (int quarter = 0; quarter <= 4; ++quarter)
        ticks.push_back({nearest(width * quarter / 4.0), quarterLabels[quarter]});
    return ticks;
}

std::vector<AxisTick> pitchTimeTicks(int columns, int samples, int rate)
{
    std::vector<AxisTick> ticks;
    // Whole samples only: 44100 samples over 400 columns give 110, which puts 1 s at 44100 / 110,
    // column 401. More columns than samples would give 0 and a division by zero below, so no marks
    // are returned.
    const int segment = columns > 0 ? samples / columns : 0;
    if (segment <= 0)
        return ticks;
    for (int quarter = 0; quarter <= 4; ++quarter)
        ticks.push_back({nearest(rate * quarter / 4.0 / segment), quarterLabels[quarter]});
    return ticks;
}

std::vector<AxisTick> levelTicks(int height)
{
    // The level whose gain, 0.02 * 10^(3 * level), is that many decibels.
    std::vector<AxisTick> ticks;
    for (int decibels : {20, 0, -20}) {
        // For 0 dB the level is log10(50) / 3, about 0.566, which is row 87 of 200.
        const double level = std::log10(std::pow(10.0, decibels / 20.0) / 0.02) / 3.0;
        ticks.push_back({nearest(height * (1.0 - level)), signedLabel(decibels, "dB")});
    }
    return ticks;
}

std::vector<AxisTick> envelopeTicks(int height)
{
    // A stroke through row y gives the gain 1 - y / h.
    std::vector<AxisTick> ticks;
    // In a panel 200 high these land on rows 0, 100 and 180.
    for (int decibels : {0, -6, -20})
        ticks.push_back({nearest(height * (1.0 - std::pow(10.0, decibels / 20.0))), signedLabel(decibels, "dB")});
    return ticks;
}

std::vector<AxisTick> centsTicks(int height)
{
    // Row y stands for the ratio 2^(0.0285 - 0.059 * y / h).
    std::vector<AxisTick> ticks;
    // 1200 cents make an octave, so cents / 1200 is the exponent of 2; at height 200 the rows are
    // 26, 97 and 167.
    for (int cents : {25, 0, -25})
        ticks.push_back({nearest((0.0285 - cents / 1200.0) * height / 0.059), signedLabel(cents, "ct")});
    return ticks;
}
