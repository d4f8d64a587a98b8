// Designs rendered by tonalis1-render and imported back by it: harmonic,
// inharmonic, decaying, a detuned pair and bent by a pitch curve. Every partial within 40 dB
// of the strongest comes back within 2 cents, none comes back that was not
// there, and the render matches: SC at most 0.05, 0.10 with a pitch curve.

#include "Curves.h"
#include "Patch.h"
#include "PrintedMatch.h"
#include "RendererRun.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

struct DesignCase {
    const char* name;
    std::function<Patch()> make;
    double largestSc;
};

Patch harmonic()
{
    Patch design = seriesPatch(196.0f);
    for (size_t p = 0; p < design.partials.size(); ++p)
        design.partials[p].amp = 0.9f - 0.02f * static_cast<float>(p);
    return design;
}

// A stiff string: each partial a little above its harmonic.
Patch inharmonic()
{
    Patch design = curvesAsCreated(588);
    design.pitch = 150.0f;
    for (int k = 1; k <= 14; ++k)
        design.partials.push_back({0.85f - 0.03f * k, static_cast<float>(150.0 * k * std::sqrt(1.0 + 0.004 * k * k))});
    for (size_t c = 0; c < design.envelope.size(); ++c)
        design.envelope[c] = 0.7f - 0.3f * static_cast<float>(c) / 588.0f;
    return design;
}

// Falling 30 dB over the second, its high partials further.
Patch decaying()
{
    Patch design = seriesPatch(110.0f);
    for (size_t c = 0; c < design.timeEnvelope.size(); ++c)
        design.timeEnvelope[c] = static_cast<float>(std::exp(-3.5 * static_cast<double>(c) / 588.0));
    for (size_t c = 0; c < design.envelope.size(); ++c)
        design.envelope[c] = 0.8f - 0.6f * static_cast<float>(c) / 588.0f;
    return design;
}

// Two strings of one note 3.5 Hz apart, beating, as an accordion's reeds
// or a piano's unison do: each in an end column of its own, each its own partial.
Patch detunedPair()
{
    Patch design = curvesAsCreated(588);
    design.pitch = 261.1f;
    for (const Partial partial : {Partial{0.8f, 261.1f}, Partial{0.8f, 264.6f}, Partial{0.7f, 522.2f},
                                  Partial{0.6f, 783.3f}, Partial{0.5f, 1044.4f}})
        design.partials.push_back(partial);
    return design;
}

// Up 14 cents and down again, as slowly as a singer's scoop.
Patch bent()
{
    Patch design = seriesPatch(220.0f);
    for (size_t c = 0; c < design.pitchCurve.size(); ++c)
        design.pitchCurve[c].ratio = static_cast<float>(1.0 + 0.008 * std::sin(2 * std::numbers::pi * c / 588.0));
    return design;
}

struct Strength {
    double hz;
    double decibels;  // the RMS over the second of its line times the time envelope, against the strongest
};

double meanRatio(const Patch& design)
{
    double sum = 0.0;
    for (const PitchPoint& point : design.pitchCurve)
        sum += point.ratio / static_cast<double>(design.pitchCurve.size());
    return sum;
}

// Each partial's frequency, sounding at the curve's mean ratio, and how strong it is.
std::vector<Strength> strengths(const Patch& design)
{
    const double ratio = meanRatio(design);
    std::vector<Strength> found;
    double strongest = 0.0;
    for (const Partial& partial : design.partials) {
        const int column = std::min(frequencyToColumn(partial.freq, 588), 587);
        const double g0 = Wave1::levelToGain(partial.amp), g1 = Wave1::levelToGain(design.envelope[static_cast<size_t>(column)]);
        double power = 0.0;
        for (size_t c = 0; c < design.timeEnvelope.size(); ++c) {
            const double t = (c + 0.5) / design.timeEnvelope.size();
            const double a = design.timeEnvelope[c] * (g0 + (g1 - g0) * t);
            power += a * a / static_cast<double>(design.timeEnvelope.size());
        }
        found.push_back({partial.freq * ratio, std::sqrt(power)});
        strongest = std::max(strongest, std::sqrt(power));
    }
    for (Strength& s : found)
        s.decibels = 20.0 * std::log10(std::max(s.decibels, 1e-30) / strongest);
    return found;
}

// The partials of `from` within 40 dB that `among` has no partial within 2 cents of.
std::vector<double> unmatched(const std::vector<Strength>& from, const std::vector<Strength>& among)
{
    std::vector<double> missing;
    for (const Strength& s : from) {
        if (s.decibels < -40.0)
            continue;
        const bool near = std::any_of(among.begin(), among.end(),
                                      [&](const Strength& o) { return std::fabs(1200.0 * std::log2(o.hz / s.hz)) <= 2.0; });
        if (!near)
            missing.push_back(s.hz);
    }
    return missing;
}

class RoundTrip : public ScratchFolderTest {};

}  // namespace

TEST_F(RoundTrip, DesignsComeBackPartialForPartial)
{
    const DesignCase cases[] = {
        {"harmonic", harmonic, 0.05},
        {"inharmonic", inharmonic, 0.05},
        {"decaying", decaying, 0.05},
        {"a detuned pair", detunedPair, 0.05},
        {"bent by the pitch curve", bent, 0.10},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Patch design = c.make();
        writePatchFile(folder / "design.tnw", design);
        ASSERT_EQ(runRenderer("--patch " + (folder / "design.tnw").string() + " -o " + (folder / "design.wav").string(),
                              folder).status, 0);
        const RendererOutcome imported = runRenderer(
            "--import " + (folder / "design.wav").string() + " --save-patch " + (folder / "back.tnw").string(), folder);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_LE(printedSc(imported.out), c.largestSc) << imported.out;
        const Patch back = readPatchFile(folder / "back.tnw");
        EXPECT_NEAR(1200.0 * std::log2(back.pitch / (design.partials.front().freq * meanRatio(design))), 0.0, 2.0)
            << "the fundamental: the lowest partial as it sounds, the pitch curve's ratio included";
        EXPECT_EQ(unmatched(strengths(design), strengths(back)), std::vector<double>{}) << "partials not found";
        EXPECT_EQ(unmatched(strengths(back), strengths(design)), std::vector<double>{}) << "partials found that were not there";
    }
}
