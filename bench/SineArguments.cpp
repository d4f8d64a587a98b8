#include "SineArguments.h"

#include "Curves.h"
#include "List.h"
#include "PartialRenderer.h"
#include "WorkerThreads.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>

SeriesArguments seriesArguments(float pitch)
{
    const PanelHeights heights;
    createAllCurves(588, heights);
    resetCurves(heights.spectrum, heights.pitch);
    partials.clear();
    partials.makeHarmonics(pitch, nullptr);
    SeriesArguments series{sineScaleTrack(22050, 22050, pitchRatio), {}};
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next)
        series.freqs.push_back(p->freq);
    return series;
}

double stdSinLoop(const SeriesArguments& series)
{
    double sum = 0.0;
    for (float freq : series.freqs)
        for (double scale : series.track)
            sum += std::sin(scale * freq);
    return sum;
}

double libmvecSumOfSines(const double* track, std::size_t n, float freq);

bool libmvecLoopSupported()
{
    return __builtin_cpu_supports("avx512f");
}

double libmvecLoop(const SeriesArguments& series, int threads)
{
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    double total = 0.0;
    runOnThreads(threads, [&] {
        double sum = 0.0;
        for (std::size_t p = next++; p < series.freqs.size(); p = next++)
            sum += libmvecSumOfSines(series.track.data(), series.track.size(), series.freqs[p]);
        std::lock_guard<std::mutex> guard(lock);
        total += sum;
    });
    return total;
}
