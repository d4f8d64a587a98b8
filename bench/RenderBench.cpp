// What a render costs, held against the cost of its sines alone:
//
//   make bench
//
// Each yardstick computes exactly the sines of the render it stands beside
// (SineArguments.h): std::sin on one core for the 220 Hz series, libmvec's
// eight-lane sine on two threads for the 1 Hz series. Times are CPU time
// unless the name says real time; the Process benchmarks run whole programs
// by turns (tonalis1-render as a user would, and tonalis1-sine-loop or
// tonalis1-libmvec-loop) and time the CPU each finished child used, start-up included. The ratios are
// printed at the end. Goals:
// - 1 Hz series, two threads, whole processes: the render at most 1.0 times
//   libmvec's sine loop;
// - 220 Hz series, whole processes: the render at most 1.0 times a
//   single-core loop of its std::sin calls;
// - 1 Hz series on two threads in at most 0.55 of one thread's wall time, on
//   an otherwise idle machine.
// The label names the sine variant; the counter slowShare is the share of
// vector-sine samples that the certainty filter sent to std::sin.

#include "PartialRenderer.h"
#include "RenderProgress.h"
#include "SineArguments.h"
#include "SoundModel.h"
#include "VectorSine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

void prepareSeries(float pitch)
{
    seriesArguments(pitch);  // the curves and partials of Create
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
        renderAll(mixWave, partials);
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

void stdSinSeries(benchmark::State& state, float pitch)
{
    const SeriesArguments series = seriesArguments(pitch);
    for (auto _ : state)
        benchmark::DoNotOptimize(stdSinLoop(series));
}

void libmvecSeries(benchmark::State& state, float pitch)
{
    if (!libmvecLoopSupported()) {
        state.SkipWithError("libmvec's eight-lane sine needs AVX-512F");
        return;
    }
    const SeriesArguments series = seriesArguments(pitch);
    for (auto _ : state)
        benchmark::DoNotOptimize(libmvecLoop(series, static_cast<int>(state.range(0))));
}

// Runs a program to its end, its output thrown away, and returns the CPU
// seconds (user and system) the finished child used; negative if it failed.
double childCpuSeconds(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string scratchSoundFile()
{
    return (std::filesystem::temp_directory_path() / ("tonalis1-bench-" + std::to_string(getpid()) + ".wav")).string();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

// tonalis1-render rendering `pitch` to a sound file, and the yardstick
// program, by turns, so that a machine whose speed drifts (other work
// starting or ending) moves both alike. The time is the render's CPU; the
// counters are the medians of both and of the ratio of each pair.
void renderBesideYardstick(benchmark::State& state, const char* pitch, const std::vector<std::string>& yardstick)
{
    const std::string file = scratchSoundFile();
    std::vector<double> renders, yardsticks, ratios;
    for (auto _ : state) {
        const double render = childCpuSeconds({RENDER_PROGRAM, "--pitch", pitch, "-o", file});
        const double loop = childCpuSeconds(yardstick);
        if (render <= 0.0 || loop <= 0.0) {
            state.SkipWithError("a program failed");
            break;
        }
        renders.push_back(render);
        yardsticks.push_back(loop);
        ratios.push_back(render / loop);
        state.SetIterationTime(render);
    }
    std::filesystem::remove(file);
    state.counters["renderMs"] = median(renders) * 1e3;
    state.counters["yardstickMs"] = median(yardsticks) * 1e3;
    state.counters["ratio"] = median(ratios);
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
void BM_StdSinLoop220Hz(benchmark::State& state) { stdSinSeries(state, 220.0f); }
void BM_Render1Hz(benchmark::State& state) { renderSeries(state, 1.0f); }
void BM_LibmvecLoop1Hz(benchmark::State& state) { libmvecSeries(state, 1.0f); }
void BM_ProcessRender220HzBesideStdSinLoop(benchmark::State& state)
{
    renderBesideYardstick(state, "220", {SINE_LOOP_PROGRAM, "220"});
}
void BM_ProcessRender1HzBesideLibmvecLoop(benchmark::State& state)
{
    if (!libmvecLoopSupported()) {
        state.SkipWithError("libmvec's eight-lane sine needs AVX-512F");
        return;
    }
    renderBesideYardstick(state, "1", {LIBMVEC_LOOP_PROGRAM, "1", "2"});
}
void BM_Cancel300kPartials(benchmark::State& state) { cancelLatency(state); }

constexpr int scalar = static_cast<int>(SineVariant::scalar);
constexpr int sse2 = static_cast<int>(SineVariant::sse2);
constexpr int avx2 = static_cast<int>(SineVariant::avx2);
const int best = static_cast<int>(bestSineVariant());

// The console's table, then the ratios the goals are stated in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                                               run.counters.count("ratio") != 0 ? run.counters.at("ratio").value : 0.0};
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string best1 = "BM_Render1Hz/1/" + std::to_string(best) + "/", best2 = "BM_Render1Hz/2/" + std::to_string(best) + "/";
        std::printf("\nRatios [goal]:\n");
        pairRatio("1 Hz render / libmvec loop, 2 threads, whole processes, CPU [<= 1.0]",
                  "BM_ProcessRender1HzBesideLibmvecLoop");
        ratio("1 Hz render / libmvec loop, 2 threads, in process, CPU", best2, "BM_LibmvecLoop1Hz/2/");
        pairRatio("220 Hz render / std::sin loop on one core, whole processes, CPU [<= 1.0]",
                  "BM_ProcessRender220HzBesideStdSinLoop");
        ratio("220 Hz render, in process / std::sin loop on one core, CPU", "BM_Render220Hz/1/" +
              std::to_string(best) + "/", "BM_StdSinLoop220Hz");
        ratio("1 Hz render, wall time on 2 threads / on 1 thread [<= 0.55]", best2, best1, true);
    }

private:
    struct Times {
        double real;
        double cpu;
        double pairRatio;  // the median ratio of a benchmark that runs two programs by turns
    };

    void pairRatio(const char* what, const std::string& name) const
    {
        const Times* t = find(name);
        if (t == nullptr)
            std::printf("  %-76s  not measured\n", what);
        else
            std::printf("  %-76s  %.3f\n", what, t->pairRatio);
    }

    // The first run whose name starts so.
    const Times* find(const std::string& prefix) const
    {
        for (const auto& [name, t] : times)
            if (name.rfind(prefix, 0) == 0)
                return &t;
        return nullptr;
    }

    // By CPU time unless `wall`.
    void ratio(const char* what, const std::string& a, const std::string& b, bool wall = false) const
    {
        const Times* ta = find(a);
        const Times* tb = find(b);
        if (ta == nullptr || tb == nullptr) {
            std::printf("  %-76s  not measured\n", what);
            return;
        }
        auto figure = [wall](const Times& t) { return wall ? t.real : t.cpu; };
        std::printf("  %-76s  %.3f\n", what, figure(*ta) / figure(*tb));
    }

    std::map<std::string, Times> times;
};

}  // namespace

BENCHMARK(BM_StdSinLoop220Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render220Hz)
    ->Args({1, best})
    ->Args({2, best})
    ->Args({1, avx2})
    ->Args({1, sse2})
    ->Args({1, scalar})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LibmvecLoop1Hz)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_Render1Hz)
    ->Args({1, best})
    ->Args({2, best})
    ->Args({2, avx2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(BM_ProcessRender220HzBesideStdSinLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ProcessRender1HzBesideLibmvecLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Cancel300kPartials)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
