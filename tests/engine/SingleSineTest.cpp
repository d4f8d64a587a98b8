// The single-precision sine that notes at rates other than the design's
// take (SingleSine.h): its error, and the same bits from every kernel, on
// any number of threads.

#include "NoteRender.h"
#include "Patch.h"
#include "SineKernels.h"
#include "SingleSine.h"
#include "SingleSineTrack.h"
#include "VectorSine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

class SingleSineTest : public ::testing::Test {
protected:
    void TearDown() override { useSineVariant(bestSineVariant()); }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0);
}

std::string inShort(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", x);
    return text;
}

double errorAt(double x)
{
    return std::fabs(static_cast<double>(singleSine(x)) - std::sin(x));
}

// A pitch curve that bends by up to 30 % either way, for a track that moves.
std::vector<float> bend(std::size_t columns)
{
    std::vector<float> ratios(columns);
    for (std::size_t i = 0; i < columns; ++i)
        ratios[i] = 1.0f + 0.3f * std::sin(static_cast<float>(i) * 0.05f);
    return ratios;
}

// One partial of frequency `freq` over the whole track, gain 1, overwriting
// `out`, by the kernel given (or the scalar loop, for null).
void renderOne(const std::vector<double>& track, const SingleSineTrack& single, double freq, std::vector<float>& out,
               const SineKernel* kernel)
{
    out.assign(track.size(), 0.0f);
    SineStretch stretch{track.data(), freq, 0, 0.0, 1.0, out.data(), static_cast<int>(track.size()), false};
    single.lend(stretch, 0);
    if (kernel != nullptr)
        kernel->renderSingle(stretch);
    else
        renderSingleScalar(stretch);
}

}  // namespace

// At an anchor, where only the polynomial and the reduction count: the
// half-way points (w near +-1/2), the zeros and peaks of the sine, and
// random arguments up to those of a partial at 96 kHz at the end of a
// second and far beyond.
TEST_F(SingleSineTest, AtItsAnchorsStaysWithinAQuarterMillionthOfTheTrueSine)
{
    double worst = 0.0;
    for (double k = 0.0; k < 1 << 20; k = k < 64 ? k + 1 : std::floor(k * 1.01) + 1) {
        for (double at : {k * std::numbers::pi, (k + 0.5) * std::numbers::pi})
            for (double x : {at, std::nextafter(at, 0.0), std::nextafter(at, 1e9), -at, at + 1e-9, at - 1e-9})
                worst = std::max(worst, errorAt(x));
    }
    std::mt19937_64 random(26);
    for (double range : {1.0, 100.0, 6.3e5, 3.0e6}) {
        std::uniform_real_distribution<double> argument(-range, range);
        for (int i = 0; i < 200000; ++i)
            worst = std::max(worst, errorAt(argument(random)));
    }
    RecordProperty("largest error", inShort(worst));
    EXPECT_LT(worst, 2.5e-7);
    EXPECT_EQ(singleSine(0.0), 0.0f);
}

// Every sample of a note's track, straight and bent (its last column taking
// its own ratio at once, a step that no anchor follows), at the rates
// notes play at, for partials from a hundredth of the rate up to just below
// its half: within 1.5e-6 of the true sine below a twentieth of the rate,
// within 1.2e-5 up to the half rate.
TEST_F(SingleSineTest, OverANotesTrackStaysWithin12MillionthsOfTheTrueSineUpToTheHalfRate)
{
    double worstLow = 0.0, worstHigh = 0.0;
    for (int rate : {8000, 44100, 48000, 96000, 192000}) {
        for (bool bent : {false, true}) {
            const std::vector<float> ratios = bent ? bend(588) : std::vector<float>(588, 1.0f);
            const double widest = *std::max_element(ratios.begin(), ratios.end());
            const std::vector<double> track = sineScaleTrack(rate, rate, ratios);
            const SingleSineTrack single(track.data(), 0, static_cast<int>(track.size()));
            for (double share : {0.01, 0.05, 0.3, 0.45, 0.4999}) {
                const double freq = share * rate / widest;
                std::vector<float> out;
                renderOne(track, single, freq, out, nullptr);
                double worst = 0.0;
                for (std::size_t k = 0; k < track.size(); ++k)
                    worst = std::max(worst, std::fabs(static_cast<double>(out[k]) - std::sin(track[k] * freq)));
                double& worstHere = share <= 0.05 ? worstLow : worstHigh;
                worstHere = std::max(worstHere, worst);
            }
        }
    }
    RecordProperty("largest error below a twentieth of the rate", inShort(worstLow));
    RecordProperty("largest error up to the half rate", inShort(worstHigh));
    EXPECT_LT(worstLow, 1.5e-6);
    EXPECT_LT(worstHigh, 1.2e-5);
}

// Stretches of every length up to a few blocks, from every place in a
// block, adding and overwriting, gain lines rising and falling from any
// origin, on a track with a jump no anchor follows: every kernel gives the
// scalar loop's samples to the last bit.
TEST_F(SingleSineTest, EveryKernelGivesTheScalarLoopsSamples)
{
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> scaleStep(0.0, 3e-4);
    std::uniform_real_distribution<double> frequency(-24000.0, 24000.0);
    std::uniform_real_distribution<double> gain(-1.0, 1.0);
    std::uniform_real_distribution<float> held(-2.0f, 2.0f);
    std::vector<double> track(400);
    double s = 0.37;
    for (std::size_t k = 0; k < track.size(); ++k)
        track[k] = s += k == 250 ? 0.5 : scaleStep(random);
    const SingleSineTrack single(track.data(), 0, static_cast<int>(track.size()));
    for (SineVariant variant : supportedSineVariants()) {
        const SineKernel* kernel = sineKernelOf(variant);
        if (kernel == nullptr)
            continue;
        SCOPED_TRACE(sineVariantName(variant));
        for (int begin : {0, 1, 7, 8, 15, 16, 23, 243}) {
            for (int count = 0; count <= 90; ++count) {
                std::vector<float> expected(static_cast<size_t>(count));
                for (float& sample : expected)
                    sample = held(random);
                std::vector<float> got = expected;
                SineStretch stretch{track.data() + begin, frequency(random), begin + count * 101 - 40,
                                    gain(random) * 1e-4, gain(random), expected.data(), count, count % 2 == 0};
                single.lend(stretch, begin);
                renderSingleScalar(stretch);
                stretch.out = got.data();
                kernel->renderSingle(stretch);
                ASSERT_TRUE(sameBits(got, expected)) << count << " samples from " << begin;
            }
        }
    }
}

// A note at 48 kHz, faded and held, is the same on every variant the
// processor runs and on 1, 2 and 3 threads, so that a song exported on one
// machine sounds as on another.
TEST_F(SingleSineTest, ANoteAtAnotherRateIsTheSameOnEveryProcessorAndThreadCount)
{
    Patch patch = seriesPatch(110.0f);
    const std::vector<float> ratios = bend(patch.pitchCurve.size());
    for (size_t i = 0; i < patch.pitchCurve.size(); ++i)
        patch.pitchCurve[i].ratio = ratios[i];
    const NoteDesign design = noteDesignOf(patch);
    for (SoundEnding ending : {SoundEnding::fade, SoundEnding::hold}) {
        std::vector<float> first;
        for (SineVariant variant : supportedSineVariants()) {
            ASSERT_TRUE(useSineVariant(variant));
            for (int threads : {1, 2, 3}) {
                NoteRenderer renderer(design, 48000);
                RenderedNote note;
                ASSERT_TRUE(renderer.render(64, note, {threads, nullptr}, ending));
                const std::vector<float> samples(note.sound.data.get(), note.sound.data.get() + note.sound.count);
                if (first.empty())
                    first = samples;
                else
                    ASSERT_TRUE(sameBits(samples, first)) << sineVariantName(variant) << " on " << threads;
            }
        }
    }
}
