#include "NoteSustain.h"

#include "Numeric.h"
#include "RealTransform.h"
#include "SampleClock.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

// Partials whose move decides the loop's length: the strongest of them,
// those that are heard as pitched.
constexpr std::size_t tunedPartials = 32;
constexpr double quietestTuned = 1e-3;   // -60 dB of the strongest
constexpr double lowestTunedHz = 20.0;
// A length whose worst move is below this is taken at once.
constexpr double goodEnoughCents = 0.01;
constexpr double centsPerRelativeStep = 1200.0 / std::numbers::ln2;

// One partial of the sustain: its gain before the mix's scaling, its phase
// at the first sample after the second, and its frequency in cycles per
// sample.
struct SustainedPartial {
    double gain;
    double phase;
    double cyclesPerSample;
};

float lastOr(const std::vector<float>& curve, float fallback)
{
    return curve.empty() ? fallback : curve.back();
}

std::vector<SustainedPartial> sustainedPartials(const NoteDesign& design, const std::vector<PartialTone>& tones,
                                                int rate)
{
    const float ratio = lastOr(design.pitchRatio, 0.0f);
    // The angle of the running time at the first sample after the second,
    // and its growth per sample there, as the render's track has them.
    const RunningTime time(rate + 1, rate);
    const double angle = static_cast<double>(ratio) * time.angleAt(rate);
    const double anglePerSample = static_cast<double>(ratio) * 6.28318 * time.settledStep();
    std::vector<SustainedPartial> partials;
    for (const PartialTone& tone : tones) {
        const double gain = toFloat(Wave1::levelToGain(tone.endLevel));
        if (gain == 0.0)
            continue;
        const double phase = std::fmod(angle * tone.freq, 2.0 * std::numbers::pi);
        partials.push_back({gain, phase, anglePerSample * tone.freq / (2.0 * std::numbers::pi)});
    }
    return partials;
}

// The partials whose tuning decides the loop's length.
std::vector<SustainedPartial> tunedOnes(std::vector<SustainedPartial> partials)
{
    std::sort(partials.begin(), partials.end(),
              [](const SustainedPartial& a, const SustainedPartial& b) { return std::fabs(a.gain) > std::fabs(b.gain); });
    const double strongest = partials.empty() ? 0.0 : std::fabs(partials.front().gain);
    std::erase_if(partials, [&](const SustainedPartial& p) { return std::fabs(p.gain) < quietestTuned * strongest; });
    if (partials.size() > tunedPartials)
        partials.resize(tunedPartials);
    return partials;
}

// The worst relative move of a loop of `length` samples, or, once it
// reaches `enough`, some move of at least that: a length that cannot beat
// the best so far is given up at its first partial that moves too much.
double largestMove(const std::vector<SustainedPartial>& tuned, int length, int rate,
                   double enough = std::numeric_limits<double>::infinity())
{
    double worst = 0.0;
    for (const SustainedPartial& p : tuned) {
        const double cycles = std::fabs(p.cyclesPerSample) * length;
        if (std::fabs(p.cyclesPerSample) * rate < lowestTunedHz)
            continue;
        const double whole = std::max(1.0, std::round(cycles));
        worst = std::max(worst, std::fabs(whole - cycles) / cycles);
        if (worst >= enough)
            break;
    }
    return worst;
}

double inCents(double relativeMove)
{
    return std::log1p(relativeMove) * centsPerRelativeStep;
}

// The shortest length from a quarter of a second up whose worst move is
// good enough, else the one of least move up to a second.
int loopLength(const std::vector<SustainedPartial>& tuned, int rate, double& moveCents)
{
    const int shortest = std::max(1, rate / 4);
    int best = shortest;
    double move = largestMove(tuned, shortest, rate);
    bool goodEnough = !(inCents(move) > goodEnoughCents);
    for (int length = shortest + 1; length <= rate && !goodEnough; ++length) {
        const double candidate = largestMove(tuned, length, rate, move);
        if (candidate < move) {
            move = candidate;
            best = length;
            goodEnough = !(inCents(move) > goodEnoughCents);
        }
    }
    moveCents = inCents(move);
    return best;
}

// One loop of the partials, each moved to a whole number of cycles in it:
// the sum of sines made at once from their spectrum by an inverse Fourier
// transform of the loop's length, so that it costs about the same for
// thousands of partials as for one, and repeats to the last bit.
std::vector<double> loopOfPartials(const std::vector<SustainedPartial>& partials, int length)
{
    // sin(2 pi k j / L + phase) is the real part of e^{i (phase - pi/2)} e^{2 pi i k j / L}.
    std::vector<std::complex<double>> spectrum(static_cast<size_t>(length / 2 + 1));
    for (const SustainedPartial& p : partials) {
        long long cycles = std::llround(p.cyclesPerSample * length);
        double phase = p.phase;
        if (cycles < 0) {  // sin(phase - a) = sin(a + pi - phase)
            cycles = -cycles;
            phase = std::numbers::pi - phase;
        }
        const auto bin = static_cast<size_t>(cycles % length);
        if (bin >= spectrum.size())
            continue;  // above the half rate: never kept
        const bool real = bin == 0 || 2 * bin == static_cast<size_t>(length);
        spectrum[bin] += real ? std::complex<double>(p.gain * std::sin(phase), 0.0)
                              : std::polar(p.gain / 2.0, phase - std::numbers::pi / 2.0);
    }
    std::vector<double> loop(static_cast<size_t>(length));
    inverseRealTransform(spectrum, loop);
    return loop;
}

}  // namespace

bool sustains(const NoteDesign& design, const std::vector<PartialTone>& tones)
{
    if (lastOr(design.timeEnv, 1.0f) == 0.0f || design.pitchRatio.empty())
        return false;
    return std::any_of(tones.begin(), tones.end(),
                       [](const PartialTone& tone) { return Wave1::levelToGain(tone.endLevel) != 0.0; });
}

SustainLoop sustainLoopOf(const NoteDesign& design, const RenderedNote& note, int rate, int guard)
{
    SustainLoop loop;
    if (!sustains(design, note.tones))
        return loop;
    const std::vector<SustainedPartial> partials = sustainedPartials(design, note.tones, rate);
    loop.length = loopLength(tunedOnes(partials), rate, loop.largestMoveCents);
    const int length = loop.length;

    const std::vector<double> sum = loopOfPartials(partials, length);
    const double envelope = lastOr(design.timeEnv, 1.0f);
    loop.samples.resize(static_cast<size_t>(length + guard));
    for (int j = 0; j < length + guard; ++j)
        loop.samples[static_cast<size_t>(j)] =
            toFloat(envelope * note.scale.apply(toFloat(sum[static_cast<size_t>(j % length)])));
    return loop;
}
