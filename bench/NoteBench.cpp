// What a design's notes cost to make, at the rate they play at.
//
//   make bench
//
// - The 88 piano notes of a 4,999-partial design (the 1 Hz series heard
//   from 220 Hz, every partial kept at A3) rendered at 48,000 Hz, each
//   held with its sustain loop, against the same notes rendered at
//   22,050 Hz and converted once to 48,000 Hz with libsoxr, as notes were
//   made before. Goal: at most 1.5 times the latter.
// - The first press of a note not made yet, at 48,000 Hz: the render, its
//   sustain loop and the sample the voices play, for the 220 Hz series
//   (goal 5 ms) and the 4,999-partial design, notes A2 to A4 (goal 250 ms).
// Times are the whole process's processor time and wall time per note set.

#include "NoteSampleMaker.h"
#include "Patch.h"
#include "Resampler.h"

#include <benchmark/benchmark.h>

namespace {

NoteDesign thousandsOfPartials()
{
    Patch design = seriesPatch(1.0f);
    design.pitch = 220.0f;
    return noteDesignOf(design);
}

void pianoAtTheirRate(benchmark::State& state)
{
    const NoteDesign design = thousandsOfPartials();
    for (auto _ : state) {
        NoteRenderer renderer(design, 48000);
        for (int note = 21; note <= 108; ++note)
            benchmark::DoNotOptimize(makeNoteSample(renderer, note, 1));
    }
}

void pianoConvertedFromTheDesignsRate(benchmark::State& state)
{
    const NoteDesign design = thousandsOfPartials();
    for (auto _ : state) {
        NoteRenderer renderer(design, designRate);
        for (int note = 21; note <= 108; ++note) {
            RenderedNote rendered;
            renderer.render(note, rendered);
            benchmark::DoNotOptimize(resampleSound(
                std::span<const float>(rendered.sound.data.get(), static_cast<size_t>(rendered.sound.count)), designRate,
                48000));
        }
    }
}

void firstPress(benchmark::State& state)
{
    const NoteDesign design = state.range(0) == 0 ? noteDesignOf(seriesPatch(220.0f)) : thousandsOfPartials();
    const auto note = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(makeNoteSample(design, note, 48000, 1));
}

}  // namespace

BENCHMARK(pianoAtTheirRate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(pianoConvertedFromTheDesignsRate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// Design 0: the 220 Hz series; 1: 4,999 partials. Notes A2, A3, A4.
BENCHMARK(firstPress)->ArgsProduct({{0, 1}, {45, 57, 69}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
