// Draws the example designs the way a musician would in the window: "Create"
// on a pitch, then strokes across the panels and right-clicks in the
// spectrum, each finished with the panel's own recompute, and saves each
// design as a patch file into the folder given on the command line.
//
//   make examples

#include "PanelMath.h"
#include "Patch.h"
#include "SoundModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace {

constexpr int width = 588;
constexpr PanelHeights heights;

struct Point {
    int x;
    int y;
};

// The points of a stroke that follows `row(x)` from column `from` to `to`.
std::vector<Point> strokeAlong(int from, int to, const std::function<double(double)>& row)
{
    std::vector<Point> points;
    for (int x = from; x <= to; x += 4)
        points.push_back({x, static_cast<int>(std::lround(row(x)))});
    return points;
}

// A press at the first point and drags through the rest, clamped to the
// panel as the mouse would be, each drag filling the columns it crosses.
void drawStrokeOn(const std::vector<Point>& points, int height, std::span<float> levels, std::span<int> rows)
{
    Point last = points.front();
    if (!levels.empty())
        levels[last.x] = rowToLevel(last.y, height);
    if (!rows.empty())
        rows[last.x] = last.y;
    for (Point p : points) {
        p = {clampStroke(p.x, width), clampStroke(p.y, height)};
        fillSpan(last.x, last.y, p.x, p.y, height, levels, rows);
        last = p;
    }
}

void createSeries(float pitch)
{
    partials.clear();
    resetCurves(heights.spectrum, heights.pitch);
    makeHarmonics(pitch, nullptr);
    regenerate();
}

void drawSpectrum(const std::vector<Point>& points)
{
    drawStrokeOn(points, heights.spectrum, specAmp, specY);
    applySpectrum(width);
    regenerate();
}

void rightClickSpectrum(int x, int y)
{
    const float level = rowToLevel(y, heights.spectrum);
    const float freq = columnToFrequency(x, width);
    partials.insertSorted(level, freq);
    specAmp[frequencyToColumn(freq, width)] = level;
    regenerate();
}

void drawEndEnvelope(const std::vector<Point>& points)
{
    drawStrokeOn(points, heights.envelope, envAmp, {});
    regenerate();
}

void drawPitch(const std::vector<Point>& points)
{
    drawStrokeOn(points, heights.pitch, {}, pitchY);
    for (int c = 0; c < pitchCount; ++c)
        pitchRatio[c] = rowToRatio(pitchY[c], heights.pitch);
    regenerate();
}

void drawTimeCurve(const std::vector<Point>& points)
{
    drawStrokeOn(points, heights.wave, timeEnv, {});
    applyTimeEnvelope(outWave, mixWave);
}

// A row for a level on a panel of the given height.
std::function<double(double)> levelCurve(int height, const std::function<double(double)>& level)
{
    return [height, level](double x) { return height * (1.0 - level(x)); };
}

void saveExample(const std::filesystem::path& folder, const char* name, float pitch)
{
    writePatchFile(folder / name, capturePatch(pitch));
    std::printf("%s\n", (folder / name).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    createAllCurves(width, heights);

    // A plain harmonic tone, as "Create" makes it.
    createSeries(220.0f);
    saveExample(folder, "plain-tone.tnw", 220.0f);

    // A bell: falling harmonic levels, inharmonic partials added with the
    // right button, a long decay, and the highs dying first. The end
    // envelope is a level, not a fall: each partial falls by 60 dB per unit
    // of level between its own level and the envelope's, so the envelope
    // runs below the spectrum stroke by more the higher the partial, from
    // 10 dB at 0 Hz to 50 dB at 5000 Hz (silence above 2500 Hz).
    createSeries(220.0f);
    const auto bellLevel = [](double x) { return 0.9 - 0.8 * x / width; };
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, bellLevel)));
    for (Point click : {Point{71, 18}, Point{139, 28}, Point{231, 36}, Point{345, 50}})
        rightClickSpectrum(click.x, click.y);
    const auto bellFallDb = [](double x) { return 10.0 + 40.0 * x / width; };
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [&](double x) {
        return std::max(0.0, bellLevel(x) - bellFallDb(x) / 60.0);
    })));
    drawTimeCurve(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return std::exp(-2.5 * x / width); })));
    saveExample(folder, "bell.tnw", 220.0f);

    // A tone that darkens: bright at first, every partial above 1 kHz gone
    // by the end of the second.
    createSeries(110.0f);
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, [](double x) { return 0.85 - 0.2 * x / width; })));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [](double x) { return std::max(0.0, 1.0 - x / 120.0); })));
    saveExample(folder, "darkening.tnw", 110.0f);

    // A slow vibrato drawn in the pitch panel, three equal swings over the
    // second. The ratio scales the running time, so each swing is heard
    // wider than the one before.
    createSeries(330.0f);
    drawPitch(strokeAlong(0, width, [](double x) { return 50.0 - 48.0 * std::sin(2.0 * M_PI * 3.0 * x / width); }));
    saveExample(folder, "vibrato.tnw", 330.0f);

    // A pluck: a bright attack that the time envelope silences within half
    // a second. The end envelope takes every partial down as well, the low
    // ones furthest, since it sits furthest below their levels.
    createSeries(196.0f);
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, [](double x) { return 0.95 - 0.5 * x / width; })));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [](double x) { return 0.25 * (1.0 - x / width); })));
    drawTimeCurve(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return std::exp(-9.0 * x / width); })));
    saveExample(folder, "pluck.tnw", 196.0f);

    // An organ on C3: drawbar-like harmonics (the 1st, 2nd, 3rd, 4th, 6th
    // and 8th full, the rest far below), each ending at the level it
    // starts at, and a quick attack: a held key sounds the same for as long
    // as it is held.
    constexpr float organPitch = 130.81f;
    createSeries(organPitch);
    const auto drawbar = [organPitch](double x) {
        const long harmonic = std::lround(columnToFrequency(static_cast<int>(x), width) / organPitch);
        const bool pulled = harmonic == 1 || harmonic == 2 || harmonic == 3 || harmonic == 4 || harmonic == 6 ||
                            harmonic == 8;
        return pulled ? 0.8 : harmonic < 8 ? 0.35 : 0.2;
    };
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, drawbar)));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, drawbar)));
    drawTimeCurve(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return std::min(1.0, 0.3 + x / 16.0); })));
    saveExample(folder, "organ.tnw", organPitch);

    // A pad on A3: soft upper partials that grow towards the end of the
    // second, under a time envelope that swells from a third of the level
    // to all of it: held, it stays where the swell ends.
    createSeries(220.0f);
    const auto padLevel = [](double x) { return 0.62 - 0.2 * x / width; };
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, padLevel)));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [&](double x) { return padLevel(x) + 0.12; })));
    drawTimeCurve(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return 0.33 + 0.67 * x / width; })));
    saveExample(folder, "pad.tnw", 220.0f);
    return 0;
}
