// The single-precision sine that notes at rates other than the design's
// take (SingleSine.h): its error, and the same bits from every kernel, on
// any number of threads.

#include "NoteRender.h"
#include "Patch.h"
#include "SineKernels.h"
#include "SingleSine.h"
#include "VectorSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

class SingleSineTest : public ::testing::Test {
protected:
    void TearDown() override { useSineVariant(bestSineVariant()); }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

double errorAt(double x)
{
    return std::fabs(static_cast<double>(singleSine(x)) - std::sin(x));
}

}  // namespace

// Where the polynomial's end meets the reduction (the half-way points, where
// w is near +-1/2), the zeros of the sine, the peaks, and random arguments
// up to those of a partial at 96 kHz at the end of a second and far beyond.
TEST_F(SingleSineTest, StaysWithinAQuarterMillionthOfTheTrueSine)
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
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", worst);
    RecordProperty("largest error", text);
    EXPECT_LT(worst, 2.5e-7);
    EXPECT_EQ(singleSine(0.0), 0.0f);
}

// Stretches of every length up to a few groups of the widest kernel, adding
// and overwriting, gain lines rising and falling from any origin: every
// kernel gives the scalar loop's samples to the last bit.
TEST_F(SingleSineTest, EveryKernelGivesTheScalarLoopsSamples)
{
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> scaleStep(0.0, 3e-4);
    std::uniform_real_distribution<double> frequency(-24000.0, 24000.0);
    std::uniform_real_distribution<double> gain(-1.0, 1.0);
    std::uniform_real_distribution<float> held(-2.0f, 2.0f);
    for (SineVariant variant : supportedSineVariants()) {
        const SineKernel* kernel = sineKernelOf(variant);
        if (kernel == nullptr)
            continue;
        SCOPED_TRACE(sineVariantName(variant));
        for (int count = 0; count <= 70; ++count) {
            std::vector<double> scale(static_cast<size_t>(count));
            double s = static_cast<double>(count) * 0.37;
            for (double& value : scale)
                value = s += scaleStep(random);
            std::vector<float> expected(static_cast<size_t>(count));
            for (float& sample : expected)
                sample = held(random);
            std::vector<float> got = expected;
            const bool accumulate = count % 2 == 0;
            const SineStretch stretch{scale.data(), frequency(random), count * 101 - 40, gain(random) * 1e-4,
                                      gain(random), expected.data(),     count,           accumulate};
            renderSingleScalar(stretch);
            SineStretch same = stretch;
            same.out = got.data();
            kernel->renderSingle(same);
            ASSERT_TRUE(sameBits(got, expected)) << count << " samples";
        }
    }
}

// A note at 48 kHz, faded and held, is the same on every variant the
// processor runs and on 1, 2 and 3 threads, so that a song exported on one
// machine sounds as on another.
TEST_F(SingleSineTest, ANoteAtAnotherRateIsTheSameOnEveryProcessorAndThreadCount)
{
    Patch patch = seriesPatch(110.0f);
    for (size_t i = 0; i < patch.pitchCurve.size(); ++i)  // a bend, so that the track moves
        patch.pitchCurve[i].ratio = 1.0f + 0.02f * std::sin(static_cast<float>(i) * 0.05f);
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
