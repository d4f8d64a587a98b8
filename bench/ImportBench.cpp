// What Import Sound costs: the analysis of one second into a design of up to
// 120 partials, from the second in memory to the design and its match,
// wall time on two cores (the process is held to two of the machine's):
//
//   make bench
//
// Goal: at most 1 s each, the steady sound and the one whose pitch moves
// (tried with a pitch curve and without, the curve corrected twice).

#include "DesignRender.h"
#include "Patch.h"
#include "SoundImport.h"
#include "Wave1.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// E1's 121 harmonics below 5 kHz, dying away, the high ones sooner; bent by
// the pitch curve when asked.
std::vector<float> richSecond(bool bent)
{
    Patch design = seriesPatch(41.2f);
    for (size_t c = 0; c < design.timeEnvelope.size(); ++c) {
        const double t = static_cast<double>(c) / design.timeEnvelope.size();
        design.timeEnvelope[c] = static_cast<float>(std::exp(-2.5 * t));
        design.envelope[c] = static_cast<float>(0.6 - 0.4 * t);
        if (bent)
            design.pitchCurve[c].ratio = static_cast<float>(1.0 + 0.006 * std::sin(2 * std::numbers::pi * t));
    }
    for (size_t p = 0; p < design.partials.size(); ++p)
        design.partials[p].amp = static_cast<float>(0.9 - 0.5 * p / design.partials.size());
    return renderImported(design);
}

void holdToTwoCores()
{
    cpu_set_t all, two;
    CPU_ZERO(&two);
    if (sched_getaffinity(0, sizeof all, &all) != 0)
        return;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    sched_setaffinity(0, sizeof two, &two);
}

void importSecond(benchmark::State& state, bool bent)
{
    holdToTwoCores();
    const std::vector<float> second = richSecond(bent);
    int partials = 0;
    double sc = 0.0;
    for (auto _ : state) {
        const std::optional<ImportedSound> imported = analyseSound(second, 120);
        partials = static_cast<int>(imported->design.partials.size());
        sc = imported->match.spectralConvergence;
        benchmark::DoNotOptimize(imported->design.partials.data());
    }
    state.counters["partials"] = partials;
    state.counters["SC"] = sc;
}

}  // namespace

BENCHMARK_CAPTURE(importSecond, steady, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(importSecond, pitch_moves, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
