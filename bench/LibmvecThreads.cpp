// libmvec's loop shared out among threads, compiled for the baseline
// processor; the eight-lane calls themselves are in LibmvecLoop.cpp.
#include "SineArguments.h"

#include "WorkerThreads.h"

#include <atomic>
#include <cstddef>
#include <mutex>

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
