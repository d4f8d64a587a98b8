// How close a render comes to the cost of its sines. Each render is measured
// beside a loop of the same number of std::sin calls on arguments of the same
// size, so the ratio of the two times is the render's overhead.
//
//   make bench
//
// Goals: the 220 Hz series on one thread within 1.3 times its sine loop; the
// 1 Hz series on two threads faster than its sine loop on one.

#include "Curves.h"
#include "List.h"
#include "Wave1.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void prepareSeries(float pitch)
{
    createAllCurves(588);
    partials.clear();
    partials.makeHarmonics(pitch, nullptr);
}

void renderSeries(benchmark::State& state, float pitch)
{
    prepareSeries(pitch);
    renderThreadCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        mixWave.clear();
        mixWave.renderAll(partials);
        benchmark::DoNotOptimize(mixWave.data[11025]);
    }
    state.counters["partials"] = partials.count();
    state.counters["threads"] = renderThreadCount;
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

void BM_Render220Hz(benchmark::State& state) { renderSeries(state, 220.0f); }
void BM_SineLoop220Hz(benchmark::State& state) { sineLoop(state, 220.0f); }
void BM_Render1Hz(benchmark::State& state) { renderSeries(state, 1.0f); }
void BM_SineLoop1Hz(benchmark::State& state) { sineLoop(state, 1.0f); }

}  // namespace

BENCHMARK(BM_SineLoop220Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render220Hz)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SineLoop1Hz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Render1Hz)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
