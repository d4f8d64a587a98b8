// How close a render comes to the cost of its sines. Each render is measured
// beside a plain single-core loop of the same number of std::sin calls on
// arguments of the same size; the ratio of the two times is what matters.
//
//   make bench
//
// Goals, as ratios to the loop of the same series:
// - the 1 Hz series on two threads: wall time at most 0.15, CPU time (both
//   threads, the CPU column) at most 0.25;
// - the 220 Hz series on one thread: at most 0.35.
// The label names the sine variant; the counter slowShare is the share of
// vector-sine samples that the certainty filter sent to std::sin.

#include "Curves.h"
#include "List.h"
#include "PartialRenderer.h"
#include "RenderProgress.h"
#include "VectorSine.h"
#include "Wave1.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

void prepareSeries(float pitch)
{
    createAllCurves(588);
    partials.clear();
    partials.makeHarmonics(pitch, nullptr);
}

// Arguments: threads, sine variant (SineVariant as a number).
void renderSeries(benchmark::State& state, float pitch)
{
    prepareSeries(pitch);
    renderThreadCount = static_cast<int>(state.range(0));
    const auto variant = static_cast<SineVariant>(state.range(1));
    if (!useSineVariant(variant)) {
        state.SkipWithError("this processor cannot run the variant");
        return;
    }
    resetSineSampleCounts();
    for (auto _ : state) {
        mixWave.clear();
        mixWave.renderAll(partials);
        benchmark::DoNotOptimize(mixWave.data[11025]);
    }
    const SineSampleCounts counts = sineSampleCounts();
    state.SetLabel(sineVariantName(variant));
    state.counters["partials"] = partials.count();
    state.counters["threads"] = renderThreadCount;
    if (counts.vectorSamples > 0)
        state.counters["slowShare"] =
            static_cast<double>(counts.scalarFallbacks) / static_cast<double>(counts.vectorSamples);
    useSineVariant(bestSineVariant());
}

// The same number of sines: for each partial, one per sample, with the
// argument growing as the partial's phase does.
void sineLoop(benchmark::State& state, float pitch)
{
    prepareSeries(pitch);
    const int samples = mixWave.count;
    for (auto _ : state) {
        double sum = 0.0;
        for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
            const double step = 6.28318 * p->freq / samples;
            for (int k = 0; k < samples; ++k)
                sum += std::sin(k * step);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// How long a render of 300,000 partials takes to give up after a cancel:
// the time from cancel() to renderPartials returning, by manual timing.
void cancelLatency(benchmark::State& state)
{
    createAllCurves(588);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> level(0.0f, 1.0f), freq(0.0f, 5000.0f);
    std::vector<Partial> design(300000);
    for (Partial& p : design)
        p = {level(random), freq(random)};
    Wave1 wave(22050, 22050);
    for (auto _ : state) {
        RenderProgress progress;
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            while (progress.fraction() < 0.01)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cancelledAt = std::chrono::steady_clock::now();
            progress.cancel();
        });
        const bool finished = renderPartials(wave, design, pitchRatio, envAmp, {2, &progress});
        const auto returnedAt = std::chrono::steady_clock::now();
        canceller.join();
        if (finished)
            state.SkipWithError("the render finished before the cancel");
        state.SetIterationTime(std::chrono::duration<double>(returnedAt - cancelledAt).count());
    }
}

void BM_Render220Hz(benchmark::State& state) { renderSeries(state, 220.0f); }
void BM_SineLoop220Hz(benchmark::State& state) { sineLoop(state, 220.0f); }
void BM_Render1Hz(benchmark::State& state) { renderSeries(state, 1.0f); }
void BM_SineLoop1Hz(benchmark::State& state) { sineLoop(state, 1.0f); }
void BM_Cancel300kPartials(benchmark::State& state) { cancelLatency(state); }

constexpr int scalar = static_cast<int>(SineVariant::scalar);
constexpr int avx2 = static_cast<int>(SineVariant::avx2);
const int best = static_cast<int>(bestSineVariant());

}  // namespace

BENCHMARK(BM_SineLoop220Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render220Hz)
    ->Args({1, best})
    ->Args({2, best})
    ->Args({1, avx2})
    ->Args({1, scalar})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SineLoop1Hz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Render1Hz)
    ->Args({1, best})
    ->Args({2, best})
    ->Args({2, avx2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(BM_Cancel300kPartials)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
