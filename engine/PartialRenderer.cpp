#include "PartialRenderer.h"

#include "ColumnTiming.h"
#include "Curves.h"
#include "Line.h"
#include "Numeric.h"
#include "RenderProgress.h"
#include "SavedRunningSums.h"
#include "SampleClock.h"
#include "SineApproximation.h"
#include "SineKernels.h"
#include "SingleSine.h"
#include "SingleSineTrack.h"
#include "VectorSine.h"
#include "Wave1.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace {

// About the samples that one thread takes at a time, all partials over them
// before the next: the chunk's track and output stay near the core while
// every partial passes over them. Each chunk costs every partial a setup, so
// chunks are large, and each render cuts its sound into a multiple of its
// threads' number of equal chunks, so that the threads finish together.
constexpr int targetChunkSamples = 4096;

int chunkLengthFor(int count, int threads)
{
    const double perThread = static_cast<double>(count) / (static_cast<double>(threads) * targetChunkSamples);
    const int pieces = threads * std::max(1, static_cast<int>(std::lround(perThread)));
    return std::max(1, (count + pieces - 1) / pieces);
}
// The single-precision sine counts a stretch's samples in floats, exactly
// below 2^24 (SingleSine.h).
constexpr int singleStretchLimit = 1 << 24;

// Partials rendered over one chunk between two looks at the cancel flag:
// well under a millisecond of work even on the scalar path.
constexpr int partialsPerCheck = 64;

// One partial's amplitude over the buffer: a line from the gain of its own
// level to the gain of the end envelope at its column, and after the last
// pitch segment a fade from the last segment gain toward 0.
struct PartialShape {
    float freq;
    int tailStart;
    Line gain;
    Line tailGain;
};

PartialShape shapeOf(PartialTone tone, int n, int rate, int pitchColumns, SoundEnding ending = SoundEnding::fade)
{
    // Held, the gain line runs on through the samples the tail would fade.
    const int tailStart =
        ending == SoundEnding::hold ? n : std::min(ColumnTiming(n, rate, pitchColumns).remainderBegin(), n);
    const float startGain = toFloat(Wave1::levelToGain(tone.startLevel));
    const float endGain = toFloat(Wave1::levelToGain(tone.endLevel));
    const Line gain = lineThrough(0, startGain, n - 1, endGain);
    // With no segment sample at all the tail multiplies sin(0), so any finite
    // last gain gives the same silence.
    const float lastGain = tailStart > 0 ? toFloat(gain.at(tailStart - 1)) : 0.0f;
    return {tone.freq, tailStart, gain, lineThrough(tailStart - 1, lastGain, n, 0.0f)};
}

PartialTone toneOf(Partial partial, std::span<const float> envAmp)
{
    const int columns = static_cast<int>(envAmp.size());
    const int column = clampColumn(frequencyToColumn(partial.freq, columns), columns);
    return {partial.freq, partial.amp, envAmp[column]};
}

// The largest gain a shape reaches: its lines are straight, so at their ends.
double peakGain(const PartialShape& shape, int n)
{
    const int lastSegmentSample = std::max(shape.tailStart - 1, 0);
    return std::max({std::fabs(shape.gain.at(0)), std::fabs(shape.gain.at(lastSegmentSample)),
                     std::fabs(shape.tailGain.at(shape.tailStart)), std::fabs(shape.tailGain.at(n - 1))});
}

// Whether a render can reach a value that single precision cannot hold: only
// with a frequency that is not finite, or gains that together with what the
// buffer already holds come near the largest float. Otherwise the plain
// conversions give the same bits as the guarded ones, for less work.
bool mayOverflow(std::span<const PartialShape> shapes, const float* held, int heldCount, int n)
{
    double bound = 0.0;
    for (int k = 0; k < heldCount; ++k)
        bound = std::max(bound, static_cast<double>(std::fabs(held[k])));
    for (const PartialShape& shape : shapes) {
        if (!std::isfinite(shape.freq))
            return true;
        bound += peakGain(shape, n);
    }
    return !(bound < 1e37);
}

// Samples [begin, end) of one partial on one gain line, one std::sin each,
// replacing or adding. Guarded, every rounding holds an overflow at the
// largest float. This is the arithmetic that the vector kernels reproduce.
template <bool accumulate, bool guarded>
void renderScalar(double freq, const Line& gain, const double* sineScale, float* out, int begin, int end)
{
    auto round = [](double x) { return guarded ? toFloat(x) : static_cast<float>(x); };
    for (int k = begin; k < end; ++k) {
        const float sample = round(std::sin(sineScale[k] * freq) * gain.at(k));
        if constexpr (accumulate)
            out[k] = round(static_cast<double>(out[k]) + sample);
        else
            out[k] = sample;
    }
}

// Sample-partials that make starting one more thread worth its cost (its
// stack's first pages alone cost about as much as a fraction of a
// millisecond's rendering): about a millisecond of work.
constexpr double workPerAutomaticThread = 2.0e6;

int threadsFor(int samples, size_t partialCount, int requested)
{
    // Below a few thousand samples per thread, starting threads costs more than it saves.
    unsigned useful = static_cast<unsigned>(std::max(1, samples / 4096));
    if (requested > 0)
        return static_cast<int>(std::min(static_cast<unsigned>(requested), useful));
    const double work = static_cast<double>(samples) * static_cast<double>(partialCount);
    useful = std::min(useful, static_cast<unsigned>(std::max(1.0, work / workPerAutomaticThread)));
    return std::min(usableCores(), static_cast<int>(useful));
}

// A copy of the buffer to take once the first `partials` shapes of a render
// have been added: `into` receives every sample, chunk by chunk.
struct SavePoint {
    size_t partials;
    float* into;
};

// One render of a list of shapes into a buffer, over its samples from
// `first` on. Threads take chunks of samples from a shared counter, and each
// adds every partial to its chunk in list order, so every sample sees the
// same additions in the same order whichever thread renders it, however
// many threads there are, and wherever the rendered samples begin.
class ChunkedRender {
public:
    ChunkedRender(std::span<const PartialShape> shapes, const double* sineScale, float* out, int count,
                  bool accumulate, bool guarded, RenderProgress* progress, int threads, int first = 0,
                  SineAccuracy accuracy = SineAccuracy::exact, const SingleSineTrack* madeBefore = nullptr)
        : shapes(shapes), sineScale(sineScale), out(out), first(first), count(count), threads(threads),
          chunkLength(chunkLengthFor(count - first, threads)),
          chunks((count - first + chunkLength - 1) / chunkLength),
          accumulate(accumulate), guarded(guarded), kernel(guarded ? nullptr : sineKernelOf(activeSineVariant())),
          progress(progress), largestScale(largestScalePerChunk())
    {
        if (accuracy != SineAccuracy::single || guarded || count >= singleStretchLimit)
            return;
        if (madeBefore == nullptr)
            madeBefore = &ownSingleTrack.emplace(sineScale, first, count);
        singleTrack = madeBefore;
    }

    // Copies of the buffer to take on the way, in increasing order.
    void saveOnTheWay(std::span<const SavePoint> points) { saves = points; }

    // False when cancelled before every chunk was done.
    bool run()
    {
        if (progress != nullptr)
            progress->start(static_cast<std::int64_t>(chunks) * static_cast<std::int64_t>(shapes.size()));
        runOnThreads(std::min(threads, chunks), [this] { work(); });
        return !abandoned.load();
    }

private:
    void work()
    {
        SineSampleCounts counts;
        for (int chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
            const int begin = first + chunk * chunkLength;
            if (!renderChunk(begin, std::min(begin + chunkLength, count), counts)) {
                abandoned = true;
                break;
            }
        }
        countSineSamples(counts);
    }

    bool renderChunk(int begin, int end, SineSampleCounts& counts)
    {
        size_t nextSave = 0;
        for (size_t first = 0; first < shapes.size(); first += partialsPerCheck) {
            if (progress != nullptr && progress->cancelled())
                return false;
            const size_t last = std::min(first + partialsPerCheck, shapes.size());
            for (size_t p = first; p < last; ++p) {
                const PartialShape& shape = shapes[p];
                const int split = std::clamp(shape.tailStart, begin, end);
                renderStretch(shape.freq, shape.gain, begin, split, counts);
                renderStretch(shape.freq, shape.tailGain, split, end, counts);
                for (; nextSave < saves.size() && saves[nextSave].partials == p + 1; ++nextSave)
                    std::copy(out + begin, out + end, saves[nextSave].into + begin);
            }
            if (progress != nullptr)
                progress->advance(static_cast<std::int64_t>(last - first));
        }
        return true;
    }

    // The largest |track value| of each chunk, so that a stretch can tell
    // the kernel once that none of its arguments needs checking.
    std::vector<double> largestScalePerChunk() const
    {
        std::vector<double> largest(static_cast<size_t>(chunks), 0.0);
        for (int k = first; k < count; ++k)
            largest[(k - first) / chunkLength] = std::max(largest[(k - first) / chunkLength], std::fabs(sineScale[k]));
        return largest;
    }

    bool singleTakes(double freq, double largest) const
    {
        return singleTrack != nullptr && largest * std::fabs(freq) * invPi <= largestSingleArgument;
    }

    void renderStretch(double freq, const Line& gain, int begin, int end, SineSampleCounts& counts)
    {
        if (begin >= end)
            return;
        const double largest = largestScale[(begin - first) / chunkLength];
        if (singleTakes(freq, largest)) {
            SineStretch stretch{sineScale + begin, freq, begin - gain.x0, gain.slope, gain.y0,
                                out + begin,       end - begin, accumulate};
            singleTrack->lend(stretch, begin);
            if (kernel != nullptr)
                kernel->renderSingle(stretch);
            else
                renderSingleScalar(stretch);
            return;
        }
        if (kernel != nullptr) {
            // Rounding is monotone: no argument's size exceeds this product's.
            const bool inRange = largest * std::fabs(freq) <= largestVectorArgument;
            const SineStretch stretch{sineScale + begin, freq,      begin - gain.x0, gain.slope, gain.y0,
                                      out + begin,       end - begin, accumulate,     inRange};
            counts.scalarFallbacks += static_cast<std::uint64_t>(kernel->render(stretch));
            counts.vectorSamples += static_cast<std::uint64_t>(end - begin);
        } else if (guarded) {
            if (accumulate)
                renderScalar<true, true>(freq, gain, sineScale, out, begin, end);
            else
                renderScalar<false, true>(freq, gain, sineScale, out, begin, end);
        } else {
            if (accumulate)
                renderScalar<true, false>(freq, gain, sineScale, out, begin, end);
            else
                renderScalar<false, false>(freq, gain, sineScale, out, begin, end);
        }
    }

    std::span<const PartialShape> shapes;
    const double* sineScale;
    float* out;
    int first;
    int count;
    int threads;
    int chunkLength;
    int chunks;
    bool accumulate;
    bool guarded;
    const SineKernel* kernel;  // null: std::sin sample by sample
    // For the single-precision sine, where it is taken: made for this render or before it.
    std::optional<SingleSineTrack> ownSingleTrack;
    const SingleSineTrack* singleTrack = nullptr;
    RenderProgress* progress;
    std::vector<double> largestScale;
    std::span<const SavePoint> saves;
    std::atomic<int> nextChunk{0};
    std::atomic<bool> abandoned{false};
};

bool cancelRequested(const RenderProgress* progress)
{
    return progress != nullptr && progress->cancelled();
}

// The shapes of every tone; empty when cancelled meanwhile, since a design
// of hundreds of thousands of partials takes a while even here.
std::vector<PartialShape> shapesOf(std::span<const PartialTone> tones, int n, int rate, int pitchColumns,
                                   const RenderProgress* progress, SoundEnding ending)
{
    constexpr size_t tonesPerCancelCheck = 8192;
    std::vector<PartialShape> shapes;
    shapes.reserve(tones.size());
    for (size_t p = 0; p < tones.size(); ++p) {
        if (p % tonesPerCancelCheck == 0 && cancelRequested(progress))
            return {};
        shapes.push_back(shapeOf(tones[p], n, rate, pitchColumns, ending));
    }
    return shapes;
}

}  // namespace

std::vector<PartialTone> tonesOf(std::span<const Partial> partials, std::span<const float> envAmp)
{
    std::vector<PartialTone> tones;
    if (envAmp.empty())
        return tones;
    tones.reserve(partials.size());
    for (const Partial& partial : partials)
        tones.push_back(toneOf(partial, envAmp));
    return tones;
}

namespace {

// Everything a render of tones takes: the track is computed here unless one
// computed beforehand is given.
struct ToneRender {
    std::span<const PartialTone> tones;
    std::span<const float> pitchRatio;
    std::span<const double> sharedTrack;  // empty: computed for this render
    SoundEnding ending = SoundEnding::fade;
    int firstSample = 0;                  // the samples before it are left as they are
    SineAccuracy accuracy = SineAccuracy::exact;
    const SingleSineTrack* singleTrack = nullptr;  // null: made for this render where needed
};

// renderTones, taking the given copies of the buffer on the way.
bool renderTonesSaving(Wave1& target, const ToneRender& what, const RenderOptions& options,
                       std::span<const SavePoint> saves)
{
    const int n = target.count;
    if (what.pitchRatio.empty() || n < 1 || what.tones.empty())
        return !cancelRequested(options.progress);
    const std::vector<PartialShape> shapes =
        shapesOf(what.tones, n, target.rate, static_cast<int>(what.pitchRatio.size()), options.progress, what.ending);
    if (cancelRequested(options.progress))
        return false;
    std::vector<double> ownTrack;
    if (what.sharedTrack.empty())
        ownTrack = sineScaleTrack(n, target.rate, what.pitchRatio);
    const double* sineScale = what.sharedTrack.empty() ? ownTrack.data() : what.sharedTrack.data();
    const bool guarded = mayOverflow(shapes, target.data.get(), n, n);
    const int first = std::clamp(what.firstSample, 0, n);
    ChunkedRender render(shapes, sineScale, target.data.get(), n, true, guarded, options.progress,
                         threadsFor(n - first, shapes.size(), options.threads), first, what.accuracy,
                         what.sharedTrack.empty() ? nullptr : what.singleTrack);
    render.saveOnTheWay(saves);
    return render.run();
}

// Below this much work (samples times partials, a few milliseconds' worth)
// a render saves no running sums: rendering again costs less than keeping them.
constexpr double workWorthSaving = 4.0e6;
// Save points spread evenly over the list, besides the one where it parts
// from the saved lists and the whole sum.
constexpr size_t evenSavePoints = 8;

// Where a render of `count` tones resumed from `resumed` saves its running
// sum: where the list first parts from the lists saved before (the next edit
// in the same place resumes exactly there), at even steps, and at the end
// (for a partial added at the end).
std::vector<size_t> savePointsFor(size_t count, SavedRunningSums::Resume resumed)
{
    std::vector<size_t> points;
    const size_t step = (count + evenSavePoints - 1) / evenSavePoints;
    for (size_t p = step; p < count; p += step)
        points.push_back(p);
    points.push_back(count);
    if (resumed.sharedTones > 0 && resumed.sharedTones < count)
        points.push_back(resumed.sharedTones);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::erase_if(points, [&](size_t p) { return p <= resumed.partials; });
    return points;
}

}  // namespace

bool renderTones(Wave1& target, std::span<const PartialTone> tones, std::span<const float> pitchRatio,
                 const RenderOptions& options)
{
    return renderTonesSaving(target, {tones, pitchRatio, {}, SoundEnding::fade, 0}, options, {});
}

bool renderTonesOnTrack(Wave1& target, const TrackedRender& what, const RenderOptions& options)
{
    const bool fits = what.sineScale.size() == static_cast<size_t>(std::max(target.count, 0));
    return renderTonesSaving(target, {what.tones, what.pitchRatio, fits ? what.sineScale : std::span<const double>{},
                                      what.ending, what.firstSample, what.accuracy, what.singleTrack},
                             options, {});
}

bool renderMix(Wave1& target, std::span<const PartialTone> tones, std::span<const float> pitchRatio,
               SavedRunningSums& sums, const RenderOptions& options)
{
    const int n = target.count;
    if (pitchRatio.empty() || n < 1 || tones.empty()) {
        target.clear();
        return !cancelRequested(options.progress);
    }
    const SavedRunningSums::Resume resumed =
        sums.resume(tones, pitchRatio, target.rate, {target.data.get(), static_cast<size_t>(n)});
    std::vector<SavedRunningSums::Point> points;
    std::vector<SavePoint> saves;
    if (static_cast<double>(n) * static_cast<double>(tones.size() - resumed.partials) >= workWorthSaving) {
        for (size_t p : savePointsFor(tones.size(), resumed))
            points.push_back({p, std::vector<float>(static_cast<size_t>(n))});
        for (SavedRunningSums::Point& point : points)
            saves.push_back({point.partials - resumed.partials, point.sum.data()});
    }
    const ToneRender rest{tones.subspan(resumed.partials), pitchRatio, {}, SoundEnding::fade, 0};
    if (!renderTonesSaving(target, rest, options, saves))
        return false;
    sums.keep(tones, pitchRatio, target.rate, std::move(points));
    return true;
}

bool renderPartials(Wave1& target, std::span<const Partial> partials, std::span<const float> pitchRatio,
                    std::span<const float> envAmp, const RenderOptions& options)
{
    if (envAmp.empty())
        return !cancelRequested(options.progress);
    return renderTones(target, tonesOf(partials, envAmp), pitchRatio, options);
}

void renderPartialOver(Wave1& target, Partial partial, std::span<const float> pitchRatio,
                       std::span<const float> envAmp)
{
    const int n = target.count;
    if (pitchRatio.empty() || envAmp.empty() || n < 1) {
        target.clear();
        return;
    }
    const PartialShape shape = shapeOf(toneOf(partial, envAmp), n, target.rate, static_cast<int>(pitchRatio.size()));
    const std::vector<double> sineScale = sineScaleTrack(n, target.rate, pitchRatio);
    // The old samples are overwritten, so only the partial's own gains count.
    const bool guarded = mayOverflow({&shape, 1}, nullptr, 0, n);
    ChunkedRender render({&shape, 1}, sineScale.data(), target.data.get(), n, false, guarded, nullptr, 1);
    render.run();
}
