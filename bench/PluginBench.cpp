// What the LV2 plugin's run() costs the host's audio thread, measured
// through a host on lilv (tests/plugin/PluginHost.h).
//
//   make bench
//
// Goal: with 32 voices sounding, run() takes at most 2 % of real time on
// one core, at 48,000 and at 96,000 Hz. The counter ppmOfRealTime is the
// processor time the thread spends per second of sound, in millionths (the
// goal is 20000 or less). The voices sound in one of three ways: every note
// struck again each half second, with the fades of the notes they replace
// (mode 0); 32 notes held, going round their sustain loops (mode 1); the
// same held notes with the pitch wheel moving all the time, so that every
// voice reads between its samples (mode 2). The time includes the host's
// own share of a block (writing an event sequence, reading the notify
// port), which is small beside the plugin's.

#include "PluginHost.h"

#include "Patch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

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
    const auto rate = static_cast<int>(state.range(1));
    const auto mode = state.range(2);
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
    int wheel = 0;
    const double start = threadSeconds();
    for (auto _ : state) {
        if (mode == 0 && sinceStrike >= static_cast<std::uint32_t>(rate / 2)) {
            strikeAll();
            sinceStrike = 0;
        }
        if (mode == 2) {  // a slow sweep up and down, a message every block
            wheel = (wheel + 64) % 32768;
            const int value = wheel < 16384 ? wheel : 32767 - wheel;
            host.midi(0, {0xE0, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>(value >> 7)});
        }
        benchmark::DoNotOptimize(host.run(block));
        sinceStrike += block;
    }
    const double soundSeconds = static_cast<double>(state.iterations()) * block / rate;
    state.counters["ppmOfRealTime"] = 1e6 * (threadSeconds() - start) / soundSeconds;
    state.counters["block"] = block;
}

// A key struck while the plugin, live, still renders its piano range ahead
// of time for a design of 4,999 partials (the 1 Hz series heard from
// 220 Hz, every partial kept at A3): how long until it sounds, the host's
// worker on a thread of its own. Goal: at most 120 ms.
void firstPressWhileRenderingAhead(benchmark::State& state)
{
    const std::filesystem::path design =
        std::filesystem::temp_directory_path() / ("tonalis1-bench-" + std::to_string(::getpid()) + ".tnw");
    Patch patch = seriesPatch(1.0f);
    patch.pitch = 220.0f;
    std::ofstream(design) << formatPatch(patch);
    for (auto _ : state) {
        PluginHost host(48000, {true, true, true});
        host.setDesign(0, design.string());
        host.run(256);
        host.waitForWorker();
        for (int b = 0; b < 4; ++b)
            host.run(256);  // the notes ahead are on their way
        const auto struck = std::chrono::steady_clock::now();
        host.noteOn(0, 57, 100);
        // Blocks in real time, as a host's audio thread runs them, until the
        // block that sounds has been run.
        auto next = struck;
        auto heard = struck;
        for (bool sounds = false; !sounds;) {
            const std::vector<float> out = host.run(256);
            heard = std::chrono::steady_clock::now();
            sounds = std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; });
            next += std::chrono::microseconds(256 * 1000000 / 48000);
            if (!sounds)
                std::this_thread::sleep_until(next);
        }
        state.SetIterationTime(std::chrono::duration<double>(heard - struck).count());
    }
    std::filesystem::remove(design);
}

}  // namespace

BENCHMARK(firstPressWhileRenderingAhead)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(runWith32Voices)
    ->ArgsProduct({{64, 256, 1024}, {48000}, {0}})
    ->ArgsProduct({{256}, {48000, 96000}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
