// Draws the example designs the way a musician would in the window: "Create"
// on a pitch, then strokes across the panels and right-clicks in the
// spectrum, each finished with the panel's own recompute, and saves each
// design as a patch file into the folder given on the command line.
//
//   make examples

#include "Curves.h"
#include "List.h"
#include "PanelMath.h"
#include "Patch.h"
#include "Wave1.h"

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
void drag(const std::vector<Point>& points, int height, std::span<float> levels, std::span<int> rows)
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

void create(float pitch)
{
    partials.clear();
    resetCurves(heights.spectrum, heights.pitch);
    partials.makeHarmonics(pitch, nullptr);
    regenerate();
}

void drawSpectrum(const std::vector<Point>& points)
{
    drag(points, heights.spectrum, specAmp, specY);
    partials.applySpectrum(width);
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
    drag(points, heights.envelope, envAmp, {});
    regenerate();
}

void drawPitch(const std::vector<Point>& points)
{
    drag(points, heights.pitch, {}, pitchY);
    for (int c = 0; c < pitchCount; ++c)
        pitchRatio[c] = rowToRatio(pitchY[c], heights.pitch);
    regenerate();
}

void drawTimeEnvelope(const std::vector<Point>& points)
{
    drag(points, heights.wave, timeEnv, {});
    outWave.applyTimeEnvelope(mixWave);
}

// A row for a level on a panel of the given height.
std::function<double(double)> levelCurve(int height, const std::function<double(double)>& level)
{
    return [height, level](double x) { return height * (1.0 - level(x)); };
}

void save(const std::filesystem::path& folder, const char* name, float pitch)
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
    create(220.0f);
    save(folder, "plain-tone.tnw", 220.0f);

    // A bell: falling harmonic levels, inharmonic partials added with the
    // right button, upper partials dying away, and a long decay.
    create(220.0f);
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, [](double x) { return 0.9 - 0.8 * x / width; })));
    for (Point click : {Point{71, 18}, Point{139, 28}, Point{231, 36}, Point{345, 50}})
        rightClickSpectrum(click.x, click.y);
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [](double x) { return 0.45 * (1.0 - x / width); })));
    drawTimeEnvelope(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return std::exp(-2.5 * x / width); })));
    save(folder, "bell.tnw", 220.0f);

    // A tone that darkens: bright at first, every partial above 1 kHz gone
    // by the end of the second.
    create(110.0f);
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, [](double x) { return 0.85 - 0.2 * x / width; })));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [](double x) { return std::max(0.0, 1.0 - x / 120.0); })));
    save(folder, "darkening.tnw", 110.0f);

    // A slow vibrato drawn in the pitch panel, three swings over the second.
    create(330.0f);
    drawPitch(strokeAlong(0, width, [](double x) { return 50.0 - 48.0 * std::sin(2.0 * M_PI * 3.0 * x / width); }));
    save(folder, "vibrato.tnw", 330.0f);

    // A pluck: a bright attack that dies quickly, the highs first.
    create(196.0f);
    drawSpectrum(strokeAlong(0, width, levelCurve(heights.spectrum, [](double x) { return 0.95 - 0.5 * x / width; })));
    drawEndEnvelope(strokeAlong(0, width, levelCurve(heights.envelope, [](double x) { return 0.25 * (1.0 - x / width); })));
    drawTimeEnvelope(strokeAlong(0, width, levelCurve(heights.wave, [](double x) { return std::exp(-9.0 * x / width); })));
    save(folder, "pluck.tnw", 196.0f);
    return 0;
}
