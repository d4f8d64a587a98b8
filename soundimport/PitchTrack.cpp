#include "PitchTrack.h"

#include "DesignRate.h"
#include "Spectra.h"
#include "WeightedPercentile.h"

#include <Eigen/Dense>

#include <algorithm>
#include <map>
#include <mutex>
#include <cmath>
#include <numeric>

namespace {

constexpr int frameLength = 2048;
constexpr int fftSize = 4096;
// The log-frequency axis: 2 cents a step from 50 Hz to 5 kHz.
constexpr double gridLowHz = 50.0;
constexpr double gridHighHz = 5000.0;
constexpr double centsPerStep = 2.0;
// Each frame's lag is looked for within 80 cents of its neighbour's, and
// within 3 semitones of the sound's typical pitch.
constexpr int maxLag = 40;
constexpr int furthestLag = 150;
constexpr int alignPasses = 2;
// Frames more than 30 dB below the loudest say nothing of the pitch.
constexpr double quietFrame = 1e-3;
// A pitch that stays within this of its typical pitch, wherever the sound
// is within 20 dB of its loudest, does not move.
constexpr double steadyCents = 3.0;
constexpr double audibleWeight = 0.1;
// The curve is fitted through this many knots, the columns between them on straight lines.
constexpr int knots = 60;

using Frames = std::vector<std::vector<double>>;

// Each frame's magnitude spectrum on the log-frequency axis, compressed and
// with its mean taken away, and how loud the frame is.
Frames logSpectra(std::span<const float> sound, std::vector<double>& loudness)
{
    const int frames = 1 + designSampleCount / PitchShifts::hop;
    const std::vector<double> magnitudes =
        magnitudeFrames(sound, blackmanHarrisWindow(frameLength), PitchShifts::hop, frames, fftSize);
    const int bins = fftSize / 2 + 1;
    const double largest = *std::max_element(magnitudes.begin(), magnitudes.end());
    const double floor = std::max(largest * 1e-3, 1e-30);
    const int steps = static_cast<int>(std::log2(gridHighHz / gridLowHz) * 1200.0 / centsPerStep) + 1;
    Frames spectra(static_cast<size_t>(frames), std::vector<double>(static_cast<size_t>(steps)));
    loudness.assign(static_cast<size_t>(frames), 0.0);
    const double binHz = static_cast<double>(designRate) / fftSize;
    for (int j = 0; j < frames; ++j) {
        const double* frame = magnitudes.data() + static_cast<size_t>(j) * bins;
        for (int b = 0; b < bins; ++b)
            loudness[static_cast<size_t>(j)] += frame[b] * frame[b];
        std::vector<double>& row = spectra[static_cast<size_t>(j)];
        for (int i = 0; i < steps; ++i) {
            const double position = gridLowHz * std::exp2(i * centsPerStep / 1200.0) / binHz;
            const int b = static_cast<int>(position);
            const double between = position - b;
            const double magnitude = frame[b] * (1.0 - between) + frame[std::min(b + 1, bins - 1)] * between;
            row[static_cast<size_t>(i)] = std::log1p(magnitude / floor);
        }
        const double mean = std::accumulate(row.begin(), row.end(), 0.0) / steps;
        for (double& v : row)
            v -= mean;
    }
    return spectra;
}

// The lag, in steps, at which the frame best matches the reference, looked
// for around `around`.
double bestLag(const std::vector<double>& frame, const std::vector<double>& reference, double around)
{
    const int steps = static_cast<int>(frame.size());
    const int low = std::max(-furthestLag, static_cast<int>(std::lround(around)) - maxLag);
    const int high = std::min(furthestLag, static_cast<int>(std::lround(around)) + maxLag);
    std::vector<double> score(static_cast<size_t>(high - low + 1), 0.0);
    for (int lag = low; lag <= high; ++lag) {
        double sum = 0.0;
        for (int i = std::max(0, -lag); i < std::min(steps, steps - lag); ++i)
            sum += frame[static_cast<size_t>(i + lag)] * reference[static_cast<size_t>(i)];
        score[static_cast<size_t>(lag - low)] = sum;
    }
    const int best = static_cast<int>(std::max_element(score.begin(), score.end()) - score.begin());
    if (best == 0 || best == high - low)
        return best + low;
    const double a = score[static_cast<size_t>(best - 1)], b = score[static_cast<size_t>(best)],
                 c = score[static_cast<size_t>(best + 1)];
    const double curvature = a - 2 * b + c;
    const double offset = curvature < 0 ? 0.5 * (a - c) / curvature : 0.0;
    return best + low + std::clamp(offset, -0.5, 0.5);
}

// Every sounding frame's lag against the reference, followed outward from
// the loudest frame, each looked for near its neighbour's.
void followLags(const Frames& spectra, const std::vector<double>& weights, const std::vector<double>& reference,
                std::vector<double>& lags)
{
    const size_t loudest = static_cast<size_t>(std::max_element(weights.begin(), weights.end()) - weights.begin());
    lags[loudest] = bestLag(spectra[loudest], reference, lags[loudest]);
    for (int direction : {1, -1}) {
        double around = lags[loudest];
        for (long j = static_cast<long>(loudest) + direction; j >= 0 && j < static_cast<long>(spectra.size()); j += direction) {
            if (weights[static_cast<size_t>(j)] <= 0.0)
                continue;
            lags[static_cast<size_t>(j)] = bestLag(spectra[static_cast<size_t>(j)], reference, around);
            around = lags[static_cast<size_t>(j)];
        }
    }
}

}  // namespace

PitchShifts measurePitchShifts(std::span<const float> sound)
{
    std::vector<double> loudness;
    const Frames spectra = logSpectra(sound, loudness);
    const size_t frames = spectra.size();
    const size_t steps = spectra.front().size();
    const double loudest = *std::max_element(loudness.begin(), loudness.end());
    PitchShifts shifts;
    shifts.weights.assign(frames, 0.0);
    for (size_t j = 0; j < frames; ++j)
        if (loudest > 0.0 && loudness[j] >= quietFrame * loudest)
            shifts.weights[j] = std::sqrt(loudness[j] / loudest);
    std::vector<double> lags(frames, 0.0);
    // The first reference is the loudest frame; the next ones every frame
    // moved back by its lag so far, weighted.
    std::vector<double> reference = spectra[static_cast<size_t>(std::max_element(shifts.weights.begin(), shifts.weights.end()) - shifts.weights.begin())];
    for (int pass = 0; pass < alignPasses; ++pass) {
        followLags(spectra, shifts.weights, reference, lags);
        reference.assign(steps, 0.0);
        for (size_t j = 0; j < frames; ++j) {
            const int lag = static_cast<int>(std::lround(lags[j]));
            for (size_t i = 0; i < steps; ++i) {
                const long from = static_cast<long>(i) + lag;
                if (from >= 0 && from < static_cast<long>(steps))
                    reference[i] += shifts.weights[j] * spectra[j][static_cast<size_t>(from)];
            }
        }
    }
    followLags(spectra, shifts.weights, reference, lags);
    shifts.cents.resize(frames);
    for (size_t j = 0; j < frames; ++j)
        shifts.cents[j] = lags[j] * centsPerStep;
    const double median = weightedPercentile(shifts.cents, shifts.weights, 0.5);
    for (double& c : shifts.cents)
        c -= median;
    return shifts;
}

std::vector<double> instantaneousRatio(const std::vector<double>& curve)
{
    const int n = designSampleCount;
    const int columns = static_cast<int>(curve.size());
    const int segment = n / columns;
    std::vector<double> ratio(static_cast<size_t>(n + 1), 0.0);
    double previous = curve[0], current = 0.0;
    for (int i = 0; i < columns; ++i) {
        const bool last = i == columns - 1;
        for (int j = 0; j < segment; ++j) {
            const int k = segment * i + j;
            const double target = last ? curve[static_cast<size_t>(i)]
                                       : curve[static_cast<size_t>(i)] + (curve[static_cast<size_t>(i + 1)] - curve[static_cast<size_t>(i)]) * j / segment;
            current = last ? target : target * 0.0003 + previous * 0.9997;
            ratio[static_cast<size_t>(k)] = current;
            previous = current;
        }
    }
    for (int k = segment * columns; k <= n; ++k)
        ratio[static_cast<size_t>(k)] = current;
    std::vector<double> instant(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        instant[static_cast<size_t>(k)] = ratio[static_cast<size_t>(k + 1)] + k * (ratio[static_cast<size_t>(k + 1)] - ratio[static_cast<size_t>(k)]);
    return instant;
}

namespace {

// The curve's columns from the knots' values, on straight lines between them.
std::vector<double> columnsFromKnots(const Eigen::VectorXd& values, int columns)
{
    std::vector<double> curve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const double position = static_cast<double>(c) * (knots - 1) / std::max(columns - 1, 1);
        const int i = std::min(static_cast<int>(position), knots - 2);
        const double between = position - i;
        curve[static_cast<size_t>(c)] = values[i] * (1.0 - between) + values[i + 1] * between;
    }
    return curve;
}

// What each frame of the shifts measures of an instantaneous ratio: its
// average under the frame's window, squared as the spectrum weighs it.
std::vector<double> framesOf(const std::vector<double>& instant, size_t frames, const std::vector<double>& window)
{
    std::vector<double> measured(frames, 0.0);
    const int half = static_cast<int>(window.size()) / 2;
    for (size_t j = 0; j < frames; ++j) {
        double sum = 0.0, weight = 0.0;
        for (size_t i = 0; i < window.size(); ++i) {
            const long k = static_cast<long>(j) * PitchShifts::hop - half + static_cast<long>(i);
            if (k < 0 || k >= static_cast<long>(instant.size()))
                continue;
            sum += window[i] * instant[static_cast<size_t>(k)];
            weight += window[i];
        }
        measured[j] = weight > 0.0 ? sum / weight : 1.0;
    }
    return measured;
}

// The weighting of the instantaneous ratio that a frame of the shifts sees.
std::vector<double> frameWeighting()
{
    std::vector<double> window = blackmanHarrisWindow(frameLength);
    for (double& w : window)
        w *= w;
    return window;
}

// The frames' response to each knot: the curve is linear in the knots, and
// the response the same for every sound, so it is worked out once.
const Eigen::MatrixXd& knotResponse(size_t frames, int columns)
{
    static std::mutex lock;
    static std::map<std::pair<size_t, int>, Eigen::MatrixXd> responses;
    std::lock_guard<std::mutex> guard(lock);
    Eigen::MatrixXd& response = responses[{frames, columns}];
    if (response.size() > 0)
        return response;
    const std::vector<double> window = frameWeighting();
    response.resize(static_cast<Eigen::Index>(frames), knots);
    for (int i = 0; i < knots; ++i) {
        Eigen::VectorXd unit = Eigen::VectorXd::Zero(knots);
        unit[i] = 1.0;
        const std::vector<double> measured = framesOf(instantaneousRatio(columnsFromKnots(unit, columns)), frames, window);
        for (size_t j = 0; j < frames; ++j)
            response(static_cast<Eigen::Index>(j), i) = measured[j];
    }
    return response;
}

// The curve whose frames' ratios come closest to the targets.
std::vector<float> curveForTargets(const std::vector<double>& targets, const std::vector<double>& weights, int columns)
{
    if (columns < knots)
        return std::vector<float>(static_cast<size_t>(columns), 1.0f);
    const size_t frames = targets.size();
    const Eigen::MatrixXd& response = knotResponse(frames, columns);
    Eigen::VectorXd target(static_cast<Eigen::Index>(frames));
    Eigen::VectorXd weight(static_cast<Eigen::Index>(frames));
    for (size_t j = 0; j < frames; ++j) {
        target[static_cast<Eigen::Index>(j)] = targets[j];
        weight[static_cast<Eigen::Index>(j)] = weights[j];
    }
    // Weighted least squares, kept smooth by its second differences and
    // near 1 where no frame speaks.
    Eigen::MatrixXd normal = response.transpose() * weight.asDiagonal() * response;
    Eigen::VectorXd right = response.transpose() * weight.asDiagonal() * target;
    const double scale = normal.trace() / knots;
    const double smoothness = 1e-3 * scale, pull = 1e-6 * scale;
    for (int i = 1; i + 1 < knots; ++i) {
        const int at[3] = {i - 1, i, i + 1};
        const double d[3] = {1.0, -2.0, 1.0};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                normal(at[a], at[b]) += smoothness * d[a] * d[b];
    }
    normal.diagonal().array() += pull;
    right.array() += pull;
    const Eigen::VectorXd values = normal.ldlt().solve(right);
    std::vector<double> curve = columnsFromKnots(values, columns);
    // Only the curve's shape is the sound's: its height trades with the
    // partials' frequencies. It is centred in what the panel draws, so that
    // as little as possible is cut off.
    const auto [lowest, highest] = std::minmax_element(curve.begin(), curve.end());
    const double centre = std::sqrt(static_cast<double>(lowestPitchRatio) * highestPitchRatio);
    const double lift = *highest / *lowest > highestPitchRatio / lowestPitchRatio
                            ? centre / std::sqrt(*lowest * *highest)
                            : std::clamp(1.0, lowestPitchRatio / *lowest, highestPitchRatio / *highest);
    std::vector<float> ratios(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        ratios[static_cast<size_t>(c)] =
            std::clamp(static_cast<float>(curve[static_cast<size_t>(c)] * lift), lowestPitchRatio, highestPitchRatio);
    return ratios;
}

}  // namespace

std::vector<float> fitPitchCurve(const PitchShifts& shifts, int columns)
{
    std::vector<double> targets;
    for (double cents : shifts.cents)
        targets.push_back(std::exp2(cents / 1200.0));
    return curveForTargets(targets, shifts.weights, columns);
}

std::vector<float> refinePitchCurve(const std::vector<float>& curve, const std::vector<double>& lead,
                                    const std::vector<double>& weights)
{
    const std::vector<double> columns(curve.begin(), curve.end());
    const std::vector<double> now = framesOf(instantaneousRatio(columns), lead.size(), frameWeighting());
    std::vector<double> targets(lead.size());
    std::vector<double> sure(lead.size(), 0.0);
    const double surest = *std::max_element(weights.begin(), weights.end());
    for (size_t j = 0; j < lead.size(); ++j) {
        const size_t before = j > 0 ? j - 1 : j, after = std::min(j + 1, lead.size() - 1);
        const bool known = weights[before] > 0.0 && weights[after] > 0.0 && after > before;
        const double slope = known ? (lead[after] - lead[before]) / ((after - before) * PitchShifts::hop) : 0.0;
        targets[j] = now[j] * (1.0 + slope);
        if (known && surest > 0.0)
            sure[j] = std::sqrt(weights[j] / surest);
    }
    return curveForTargets(targets, sure, static_cast<int>(curve.size()));
}

bool pitchMoves(const PitchShifts& shifts)
{
    for (size_t j = 0; j < shifts.cents.size(); ++j)
        if (shifts.weights[j] >= audibleWeight && std::fabs(shifts.cents[j]) > steadyCents)
            return true;
    return false;
}

int pitchRowOf(float ratio, int height)
{
    const double row = (0.0285 - std::log2(static_cast<double>(ratio))) * height / 0.059;
    return std::clamp(static_cast<int>(std::lround(row)), 0, height);
}
