#include "PartialRenderer.h"
#include "RenderProgress.h"
#include "SameBits.h"
#include "SavedRunningSums.h"
#include "VectorSine.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int samples = 22050;

struct Design {
    std::vector<PartialTone> tones;
    std::vector<float> pitchRatio;
};

// 300 partials in frequency order over 588-column curves: enough work that
// a render saves its running sums.
Design drawnDesign()
{
    std::mt19937 random(18);
    std::uniform_real_distribution<float> level(0.0f, 1.0f), ratio(0.99f, 1.01f);
    Design design;
    for (int i = 0; i < 300; ++i)
        design.tones.push_back({16.0f * static_cast<float>(i + 1), level(random), level(random)});
    for (int i = 0; i < 588; ++i)
        design.pitchRatio.push_back(ratio(random));
    return design;
}

Wave1 plainMix(const Design& design)
{
    Wave1 mix(samples, samples);
    renderTones(mix, design.tones, design.pitchRatio, {1});
    return mix;
}

// How many partials the last render drew, from the samples the vector sine
// went through; -1 where this build has no vector sine to count them.
long partialsRendered()
{
    if (sineKernelOf(activeSineVariant()) == nullptr)
        return -1;
    return static_cast<long>(sineSampleCounts().vectorSamples / samples);
}

}  // namespace

TEST(SavedRunningSums, EditsResumeFromTheFirstChangeAndGiveThePlainMixBitForBit)
{
    // Each edit of the design, rendered through the same saved sums, against
    // a render from silence; and how many partials it had to draw.
    struct Edit {
        const char* name;
        void (*apply)(Design&);
        long rendered;
    };
    // The first render saves its sums every 38 partials and at the end;
    // later ones also where their list parts from the saved ones.
    const Edit edits[] = {
        {"first render", [](Design&) {}, 300},
        {"end levels from partial 100 on", [](Design& d) { for (size_t i = 100; i < 300; ++i) d.tones[i].endLevel *= 0.5f; }, 300 - 76},
        {"the same place again", [](Design& d) { for (size_t i = 100; i < 300; ++i) d.tones[i].endLevel *= 0.5f; }, 300 - 100},
        {"a partial added at the end", [](Design& d) { d.tones.push_back({4900.0f, 0.7f, 0.2f}); }, 1},
        {"the last two removed", [](Design& d) { d.tones.resize(299); }, 299 - 266},
        {"a level near the end", [](Design& d) { d.tones[297].startLevel = 0.9f; }, 299 - 266},
        {"the first partial", [](Design& d) { d.tones[0].endLevel = 0.1f; }, 299},
        {"the pitch curve", [](Design& d) { d.pitchRatio[300] = 1.015f; }, 299},
    };
    SavedRunningSums sums;
    Design design = drawnDesign();
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(design);
        Wave1 mix(samples, samples);
        mix.data[7] = 1.0f;  // whatever the buffer held, the mix overwrites it
        resetSineSampleCounts();
        ASSERT_TRUE(renderMix(mix, design.tones, design.pitchRatio, sums, {2}));
        const long rendered = partialsRendered();
        if (rendered >= 0) {
            EXPECT_EQ(rendered, edit.rendered) << "partials drawn";
        }
        EXPECT_TRUE(sameBits(mix, plainMix(design)));
        EXPECT_LE(sums.size(), static_cast<size_t>(SavedRunningSums::defaultCapacity));
    }
}

TEST(SavedRunningSums, ACancelledRenderKeepsNothing)
{
    const Design design = drawnDesign();
    SavedRunningSums sums;
    Wave1 mix(samples, samples);
    RenderProgress cancelled;
    cancelled.cancel();
    EXPECT_FALSE(renderMix(mix, design.tones, design.pitchRatio, sums, {1, &cancelled}));
    EXPECT_EQ(sums.size(), 0u);
    ASSERT_TRUE(renderMix(mix, design.tones, design.pitchRatio, sums, {1}));
    EXPECT_TRUE(sameBits(mix, plainMix(design)));
}
