/*
 * Checks that rendering from explicit inputs gives the same bits as rendering the live list, that
 * a render can be cancelled, and that work survives threads that fail to start. The tests build a
 * random but repeatable design in the shared model, copy it to a snapshot, and render from the
 * copy.
 */
#include "SoundModelFixture.h"

#include "PartialRenderer.h"
#include "RenderProgress.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

using PartialRendererTest = SoundModelTest;

namespace {

// Keeps the list's order, since float sums depend on the order of the additions.
std::vector<Partial> snapshotOf(const List& list)
{
    std::vector<Partial> snapshot;
    for (const Harmonic* p = list.head; p != nullptr; p = p->next)
        snapshot.push_back({p->amp, p->freq});
    return snapshot;
}

void drawCurvesAndPartials(int partialCount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(0.0f, 1.0f), ratio(0.99f, 1.01f), freq(0.0f, 5000.0f);
    createAllCurves(588);
    for (float& v : envAmp)
        v = level(random);
    for (float& v : pitchRatio)
        v = ratio(random);
    for (int i = 0; i < partialCount; ++i)
        partials.append(level(random), freq(random));
}

}  // namespace

TEST_F(PartialRendererTest, ExplicitInputsAddWhatRenderAllAddsAndReadNoGlobal)
{
    drawCurvesAndPartials(40, 3);
    Wave1 expected(22050, 22050), rendered(22050, 22050);
    // Both waves start with the same content, so a renderer that overwrote instead of adding would
    // differ.
    for (int k = 0; k < 22050; k += 7)  // something already there, to be added to
        expected.data[k] = rendered.data[k] = 0.001f * static_cast<float>(k % 50);
    renderAll(expected, partials);

    const std::vector<Partial> snapshot = snapshotOf(partials);
    const std::vector<float> ratios = pitchRatio, levels = envAmp;
    // The window goes on editing the live design meanwhile.
    partials.clear();
    partials.append(1.0f, 100.0f);
    removeCurves();

    ASSERT_TRUE(renderPartials(rendered, snapshot, ratios, levels, {2}));
    // renderPartials only adds the partials. renderAll has normalised its wave as well, so the
    // same step is needed here before the bytes can match.
    const LevelTotals totals = levelTotals(snapshot);
    rendered.normaliseBy(totals.sum, totals.max);
    EXPECT_EQ(std::memcmp(rendered.data.get(), expected.data.get(), sizeof(float) * 22050), 0);
}

TEST_F(PartialRendererTest, LevelTotalsAddLikeTheListInOrderAndKeepTheLargest)
{
    // Adding 1e-8 still changes a running sum of 0.1 but would be lost at 0.8, so a different
    // order could give a different sum.
    for (float level : {0.1f, 0.0f, 1e-8f, 0.7f, -0.2f, 0.3f})
        partials.append(level, 100.0f);
    float sum = 0.0f, max = 0.0f;
    partials.sumAndMax(sum, max);
    const LevelTotals totals = levelTotals(snapshotOf(partials));
    EXPECT_EQ(totals.sum, sum);
    EXPECT_EQ(totals.max, 0.7f);
    EXPECT_EQ(levelTotals({}).max, 0.0f) << "at least 0";
}

TEST_F(PartialRendererTest, ACancelledRenderStopsEarlyAndSaysSo)
{
    drawCurvesAndPartials(3000, 5);
    const std::vector<Partial> snapshot = snapshotOf(partials);
    Wave1 wave(22050, 22050);

    RenderProgress early;
    early.cancel();
    EXPECT_FALSE(renderPartials(wave, snapshot, pitchRatio, envAmp, {1, &early})) << "cancelled before it started";

    RenderProgress progress;
    std::thread canceller([&] {
        // Waiting for the first progress makes the cancel land in the middle of the render. The
        // 3000 partials keep the render going long enough for it to arrive before the end.
        while (progress.fraction() == 0.0)
            std::this_thread::yield();
        progress.cancel();
    });
    const bool finished = renderPartials(wave, snapshot, pitchRatio, envAmp, {1, &progress});
    canceller.join();
    EXPECT_FALSE(finished);
    EXPECT_LT(progress.fraction(), 1.0) << "it stopped before the end";

    RenderProgress whole;
    EXPECT_TRUE(renderPartials(wave, std::span(snapshot).first(10), pitchRatio, envAmp, {2, &whole}));
    EXPECT_EQ(whole.fraction(), 1.0);
}

TEST(WorkerThreads, AThreadThatCannotStartLeavesTheWorkToTheOthers)
{
    // The work shares itself out through a counter, as the renderer's does.
    for (int startable : {0, 1}) {
        std::atomic<int> next{0};
        std::vector<int> doneBy(1000, 0);
        auto work = [&] {
            // The atomic increment hands each index to one thread only, so the plain ints in
            // doneBy need no lock. A thread stops when it draws 1000 or more.
            for (int i = next++; i < 1000; i = next++)
                ++doneBy[i];
        };
        int started = 0;
        auto launch = [&](const std::function<void()>& job) {
            if (started++ >= startable)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(job);
        };
        // The calling thread works too and is counted: with no startable thread the result is 1,
        // and all 1000 pieces are still done.
        EXPECT_EQ(runOnThreads(4, work, launch), startable + 1);
        EXPECT_EQ(std::count(doneBy.begin(), doneBy.end(), 1), 1000) << "every piece done exactly once";
    }
}
