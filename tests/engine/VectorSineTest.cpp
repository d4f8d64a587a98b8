#include "SoundModelFixture.h"

#include "ReferenceRender.h"
#include "SameBits.h"
#include "SineApproximation.h"
#include "SineKernels.h"
#include "VectorSine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Forces each variant in turn and puts the processor's choice back after.
class VectorSineTest : public SoundModelTest {
protected:
    void TearDown() override
    {
        useSineVariant(bestSineVariant());
        SoundModelTest::TearDown();
    }
};

int firstDifference(const Wave1& a, const Wave1& b)
{
    for (int k = 0; k < std::min(a.count, b.count); ++k)
        if (std::memcmp(&a.data[k], &b.data[k], sizeof(float)) != 0)
            return k;
    return a.count == b.count ? -1 : std::min(a.count, b.count);
}

std::vector<SineVariant> vectorVariants()
{
    std::vector<SineVariant> variants;
    for (SineVariant v : supportedSineVariants())
        if (sineKernelOf(v) != nullptr)
            variants.push_back(v);
    return variants;
}

struct RenderRun {
    SineVariant variant;
    int threads;
};

// Every supported variant, the scalar fallback included, on 1, 2 and 3 threads.
std::vector<RenderRun> everyRun()
{
    std::vector<RenderRun> runs;
    for (SineVariant variant : supportedSineVariants())
        for (int threads : {1, 2, 3})
            runs.push_back({variant, threads});
    return runs;
}

// For the random designs: every vector variant on 1, 2 and 3 threads, and the
// scalar fallback, the slowest, on one of them in turn.
std::vector<RenderRun> runsForDesign(int design)
{
    std::vector<RenderRun> runs{{SineVariant::scalar, 1 + design % 3}};
    for (SineVariant variant : vectorVariants())
        for (int threads : {1, 2, 3})
            runs.push_back({variant, threads});
    return runs;
}

// For the 1 Hz series, whose scalar renders cost seconds each: every vector
// variant once, the best one on every thread count. The scalar fallback is
// the reference's own arithmetic and is held against it on every other design.
std::vector<RenderRun> vectorRuns()
{
    std::vector<RenderRun> runs;
    for (SineVariant variant : vectorVariants())
        for (int threads : {1, 2, 3})
            if (threads == 2 || variant == bestSineVariant())
                runs.push_back({variant, threads});
    return runs;
}

// Renders the current design with each run's variant and thread count and
// compares it with the reference, bit for bit.
void expectRendersMatch(const Wave1& reference, const std::vector<RenderRun>& runs, const std::string& design)
{
    for (const RenderRun& run : runs) {
        ASSERT_TRUE(useSineVariant(run.variant));
        renderThreadCount = run.threads;
        Wave1 rendered(reference.count, reference.rate);
        renderAll(rendered, partials);
        EXPECT_TRUE(sameBits(rendered, reference))
            << design << ", " << sineVariantName(run.variant) << " on " << run.threads
            << " threads: first difference at " << firstDifference(rendered, reference);
    }
}

Wave1 referenceMix(int count, int rate)
{
    Wave1 reference(count, rate);
    referenceRenderAll(reference, partials);
    return reference;
}

// A design drawn at random: the partials' frequencies harmonic, stretched,
// random or clustered, levels that include 0 and 1, curves of a random width
// with random values, and now and then a buffer length that is not a whole
// number of chunks or vector lanes.
std::string drawDesign(std::mt19937& random, int& count)
{
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    const int widths[] = {588, 441, 1, 700, 30000, 2 + pick(900)};
    const int width = widths[pick(6)];
    createAllCurves(width);
    for (float& v : envAmp)
        v = pick(8) == 0 ? 0.0f : (pick(8) == 0 ? 1.0f : uniform(0.0f, 1.0f));
    const float bend = uniform(0.0f, 0.02f);
    for (float& v : pitchRatio)
        v = uniform(1.0f - bend, 1.0f + bend);
    for (float& v : timeEnv)
        v = uniform(0.0f, 1.0f);

    const int counts[] = {22050, 22050, 22050, 1023, 4097 + pick(20000)};
    count = counts[pick(5)];

    const char* kinds[] = {"harmonic", "stretched", "random", "clustered"};
    const int kind = pick(4);
    const int n = 1 + pick(10);
    const float fundamental = uniform(20.0f, 700.0f);
    const float stretch = uniform(1.0f, 1.01f);
    const float centre = uniform(100.0f, 4900.0f);
    for (int i = 1; i <= n; ++i) {
        float freq = 0.0f;
        switch (kind) {
        case 0:
            freq = fundamental * i;
            break;
        case 1:
            freq = fundamental * i * std::pow(stretch, static_cast<float>(i));
            break;
        case 2:
            freq = uniform(0.0f, 5000.0f);
            break;
        default:
            freq = centre + uniform(-3.0f, 3.0f);
            break;
        }
        const float level = i == 1 ? 1.0f : (pick(6) == 0 ? 0.0f : uniform(0.0f, 1.0f));
        partials.append(level, freq);
    }
    return std::string(kinds[kind]) + " design, " + std::to_string(n) + " partials, " + std::to_string(width) +
           " columns, " + std::to_string(count) + " samples";
}

}  // namespace

TEST_F(VectorSineTest, EveryVariantRendersThe220HzSeriesExactlyAsTheReference)
{
    createAllCurves(588);
    makeHarmonics(220.0f, nullptr);
    expectRendersMatch(referenceMix(22050, 22050), everyRun(), "220 Hz series");
}

TEST_F(VectorSineTest, EveryVectorVariantRendersThe1HzSeriesExactlyAsTheReference)
{
#if defined(__SANITIZE_ADDRESS__)
    // 110 million sines take the sanitized build half a minute, and its
    // checks find nothing in them that the smaller designs do not reach.
    GTEST_SKIP() << "the 1 Hz series is checked by the plain build";
#endif
    // 4999 partials: the reference is computed once and the renders are held
    // against it.
    createAllCurves(588);
    makeHarmonics(1.0f, nullptr);
    expectRendersMatch(referenceMix(22050, 22050), vectorRuns(), "1 Hz series");
}

TEST_F(VectorSineTest, EveryVariantRendersRandomDesignsExactlyAsTheReference)
{
    std::mt19937 random(20261215);
    for (int design = 0; design < 60; ++design) {
        partials.clear();
        int count = 0;
        const std::string name = "design " + std::to_string(design) + ": " + drawDesign(random, count);
        const Wave1 reference = referenceMix(count, 22050);
        expectRendersMatch(reference, runsForDesign(design), name);
        if (HasFailure())
            return;
    }
}

// The arguments where the proof of the vector sine's bound is tightest
// (SineApproximation.h): the doubles nearest every multiple of pi and every
// half-way point up to largestVectorArgument, with their neighbours, and the
// largest arguments; then 300,000 drawn at random over the whole range and
// as many over the range a sound uses.
std::vector<double> boundArguments()
{
    const double pi = 3.141592653589793;
    std::vector<double> x;
    for (int k = 0; (k + 0.5) * pi <= largestVectorArgument; ++k)
        for (double centre : {k * pi, (k + 0.5) * pi}) {
            x.push_back(centre);
            x.push_back(std::nextafter(centre, 0.0));
            x.push_back(std::nextafter(centre, 1e9));
        }
    for (double top = largestVectorArgument, i = 0; i < 1000; ++i, top = std::nextafter(top, 0.0))
        x.push_back(top);
    std::mt19937_64 random(43);
    std::uniform_real_distribution<double> whole(-largestVectorArgument, largestVectorArgument), sound(0.0, 4e4);
    for (int i = 0; i < 300000; ++i) {
        x.push_back(whole(random));
        x.push_back(sound(random));
    }
    return x;
}

TEST_F(VectorSineTest, TheVectorSineKeepsItsProvenBound)
{
    // |v - sin x| <= sineErrorBound |v| + sineAbsoluteError against the exact
    // sine; std::sin, the yardstick here, may add its own ulp.
    const std::vector<double> x = boundArguments();
    std::vector<double> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = std::sin(x[i]);
    for (SineVariant variant : vectorVariants()) {
        SCOPED_TRACE(sineVariantName(variant));
        std::vector<double> v(x.size());
        sineKernelOf(variant)->sines(x.data(), v.data(), static_cast<int>(x.size()));
        double worst = 0.0;  // in units of the bound
        for (size_t i = 0; i < x.size(); ++i) {
            const double allowed =
                sineErrorBound * std::fabs(v[i]) + sineAbsoluteError + 0x1p-52 * std::fabs(expected[i]);
            worst = std::max(worst, std::fabs(v[i] - expected[i]) / allowed);
            ASSERT_LE(std::fabs(v[i] - expected[i]), allowed) << "x " << std::hexfloat << x[i];
        }
        RecordProperty(std::string("worst share of the bound, ") + sineVariantName(variant), std::to_string(worst));
    }
}

TEST_F(VectorSineTest, TheFilterRecomputesEverySampleThatAnInexactSineWouldChange)
{
    // Each case puts the exact product of sine and gain next to the midpoint
    // between two floats, where a sine a few ulp off rounds the other way,
    // and feeds the filter that sine perturbed in 16 steps up to the vector
    // sine's error bound either way. Every sample must come out as std::sin
    // makes it, overwritten or added. Every other case has a gain below
    // smallestClearGain, which the filter's other form checks.
    constexpr int perturbations = 17;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> argument(0.5, 33000.0), level(0.02, 20.0);

    for (SineVariant variant : vectorVariants()) {
        SCOPED_TRACE(sineVariantName(variant));
        const SineKernel& kernel = *sineKernelOf(variant);
        int changed = 0, samples = 0;
        for (int c = 0; c < 400; ++c) {
            const double x = argument(random);
            const double exact = std::sin(x);
            const double size = c % 2 == 0 ? 1.0 : 0x1p-110;
            const float near = static_cast<float>(exact * level(random) * size);
            const double midpoint = (static_cast<double>(near) + std::nextafter(near, FLT_MAX)) / 2.0;
            const double gain = midpoint / exact;

            std::vector<double> scale(perturbations, x), sines(perturbations);
            for (int j = 0; j < perturbations; ++j) {
                const double s = exact + exact * (sineErrorBound * (j - 8) / 8.0);
                sines[j] = s;
                changed += static_cast<float>(s * gain) != static_cast<float>(exact * gain);
            }
            samples += perturbations;

            for (bool accumulate : {false, true}) {
                const float held = accumulate ? static_cast<float>(level(random)) : 0.0f;
                std::vector<float> out(perturbations, held);
                const SineStretch stretch{scale.data(), 1.0, 0, 0.0, gain, out.data(), perturbations, accumulate};
                const int rescued = kernel.settle(stretch, sines.data());
                const float sample = static_cast<float>(std::sin(x) * gain);
                const float expected = accumulate ? static_cast<float>(static_cast<double>(held) + sample) : sample;
                for (int j = 0; j < perturbations; ++j)
                    ASSERT_EQ(out[j], expected) << "x " << x << ", " << j - 8 << "/8 of the bound, accumulate " << accumulate;
                EXPECT_GT(rescued, 0);
            }
        }
        // The cases must really sit on the edge: a good share of the
        // perturbed sines would have changed the sample.
        EXPECT_GT(changed, samples / 4);
    }
}

TEST_F(VectorSineTest, TheFilterLeavesNoSineItCannotVouchFor)
{
    // Zero crossings, arguments beyond the vector range and arguments that
    // are not numbers all go to std::sin, even when the given sine is far off.
    const double pi = 3.141592653589793;
    struct Case {
        double argument;
        double sine;  // what the vector sine is pretended to have given
    };
    const Case cases[] = {{0.0, 0.0},          {1000 * pi, 1e-30},  {1000 * pi, -3e-7}, {1e7, 0.5},
                          {-3e300, -0.25},     {INFINITY, 0.5},     {NAN, 0.5},         {1.0, NAN}};
    for (SineVariant variant : vectorVariants()) {
        SCOPED_TRACE(sineVariantName(variant));
        for (const Case& c : cases) {
            float out = 0.25f;
            const SineStretch stretch{&c.argument, 1.0, 0, 0.0, 0.75, &out, 1, true};
            EXPECT_EQ(sineKernelOf(variant)->settle(stretch, &c.sine), 1) << c.argument;
            const float expected = static_cast<float>(0.25 + static_cast<float>(std::sin(c.argument) * 0.75));
            EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << c.argument;
        }
    }
}

TEST_F(VectorSineTest, OrdinarySamplesKeepTheVectorSine)
{
    // The filter is only worth having if it trusts the vector sine almost
    // always: on a 220 Hz series only the first sample of each partial, whose
    // argument is 0, and a handful of others may take the slow path.
    createAllCurves(588);
    makeHarmonics(220.0f, nullptr);
    for (SineVariant variant : vectorVariants()) {
        useSineVariant(variant);
        resetSineSampleCounts();
        Wave1 wave(22050, 22050);
        renderAll(wave, partials);
        const SineSampleCounts counts = sineSampleCounts();
        EXPECT_EQ(counts.vectorSamples, 22u * 22050u) << sineVariantName(variant);
        EXPECT_LT(counts.scalarFallbacks, 22u * 22050u / 2000u) << sineVariantName(variant);
    }
}
