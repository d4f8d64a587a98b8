// What the LV2 plugin's run() costs the host's audio thread, measured
// through a host on lilv (tests/plugin/PluginHost.h) at 48,000 Hz.
//
//   make bench
//
// Goal: with 32 voices sounding, run() takes at most 2 % of real time on
// one core. The counter ppmOfRealTime is the processor time the thread
// spends per second of sound, in millionths (the goal is 20000 or less).
// Every note is struck again each half second, so that
// 32 voices sound throughout, with the fades of the notes they replace.
// The time includes the host's own share of a block (writing an empty event
// sequence, reading the notify port), which is small beside the plugin's.

#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr int rate = 48000;
constexpr int voices = 32;
constexpr int lowestKey = 48;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void runWith32Voices(benchmark::State& state)
{
    const auto block = static_cast<std::uint32_t>(state.range(0));
    PluginHost host(rate);
    if (!host.instantiated() || !host.runUntilIdle(PluginHost::maxBlock)) {
        state.SkipWithError("the plugin did not start or render its notes");
        return;
    }
    auto strikeAll = [&host] {
        for (int key = lowestKey; key < lowestKey + voices; ++key)
            host.noteOn(0, key, 64);
    };
    strikeAll();
    const std::vector<float> first = host.run(block);
    if (std::all_of(first.begin(), first.end(), [](float x) { return x == 0.0f; })) {
        state.SkipWithError("the notes did not sound");
        return;
    }
    std::uint32_t sinceStrike = block;
    const double start = threadSeconds();
    for (auto _ : state) {
        if (sinceStrike >= rate / 2) {
            strikeAll();
            sinceStrike = 0;
        }
        benchmark::DoNotOptimize(host.run(block));
        sinceStrike += block;
    }
    const double soundSeconds = static_cast<double>(state.iterations()) * block / rate;
    state.counters["ppmOfRealTime"] = 1e6 * (threadSeconds() - start) / soundSeconds;
    state.counters["block"] = block;
}

}  // namespace

BENCHMARK(runWith32Voices)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
