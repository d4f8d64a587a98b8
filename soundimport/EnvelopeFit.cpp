#include "EnvelopeFit.h"

#include "AmplitudeTracks.h"
#include "DesignRate.h"
#include "RenderProgress.h"
#include "SampleShapes.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr int rounds = 40;
// Each round's envelope is carried on by its step from the last one, which
// converges in fewer rounds; a round that fits worse than the best goes
// back to the best and on without.
constexpr double momentum = 1.0;
constexpr int descentSweeps = 8;
// How much the envelope's steps cost against the fit, per unit of the
// normal matrix's mean diagonal: enough to hold the columns that no window
// tells apart together, not enough to soften an attack.
constexpr double smoothness = 1e-4;
// The same for the distance from the loudness's envelope.
constexpr double loudnessPull = 3.0;
// A column seen by its windows this much less than the columns in the
// middle of the second is hardly seen.
constexpr double seenWell = 0.05;

// One frame's view of the envelope's columns through one window: the
// columns from `first` on, with what each gives of the start and of the
// end gain per unit of envelope.
struct FrameBand {
    int first = 0;
    std::vector<double> start, end;
};

// Everything about the tracks measured with one window length.
struct WindowClass {
    std::vector<size_t> partials;
    std::vector<FrameBand> frames;
    Eigen::MatrixXd startStart, startEnd, endEnd;  // the bands' Gram matrices
};

std::vector<FrameBand> bandsFor(int length, std::span<const double> sampleAt, const std::vector<SampleShape>& shapes)
{
    const std::vector<double> window = trackWindow(length);
    double weight = 0.0;
    for (double w : window)
        weight += w;
    const int n = static_cast<int>(sampleAt.size());
    const std::vector<int> starts = trackFrameStarts(length);
    std::vector<FrameBand> bands(starts.size());
    for (size_t j = 0; j < starts.size(); ++j) {
        FrameBand& band = bands[j];
        const int first = starts[j];
        for (int i = std::max(0, -first); i < std::min(length, n - first); ++i) {
            const long k = std::lround(sampleAt[static_cast<size_t>(first + i)]);
            if (k < 0 || k >= designSampleCount)
                continue;
            const SampleShape& s = shapes[static_cast<size_t>(k)];
            if (band.start.empty())
                band.first = s.column;
            const size_t at = static_cast<size_t>(std::max(s.column - band.first, 0));
            if (at >= band.start.size()) {
                band.start.resize(at + 1, 0.0);
                band.end.resize(at + 1, 0.0);
            }
            const double w = window[static_cast<size_t>(i)] / weight * s.envelope;
            band.start[at] += w * s.start;
            band.end[at] += w * s.end;
        }
    }
    return bands;
}

void addGrams(WindowClass& group, int columns)
{
    group.startStart = Eigen::MatrixXd::Zero(columns, columns);
    group.startEnd = Eigen::MatrixXd::Zero(columns, columns);
    group.endEnd = Eigen::MatrixXd::Zero(columns, columns);
    for (const FrameBand& band : group.frames)
        for (size_t a = 0; a < band.start.size(); ++a)
            for (size_t b = 0; b < band.start.size(); ++b) {
                const int ca = band.first + static_cast<int>(a), cb = band.first + static_cast<int>(b);
                group.startStart(ca, cb) += band.start[a] * band.start[b];
                group.startEnd(ca, cb) += band.start[a] * band.end[b];
                group.endEnd(ca, cb) += band.end[a] * band.end[b];
            }
}

// normal += ss G00 + se (G01 + G01') + ee G11 over the band where the Gram
// matrices can be other than 0: columns no window holds together.
void addWithin(Eigen::MatrixXd& normal, const WindowClass& group, double ss, double se, double ee, int bandwidth)
{
    const Eigen::Index columns = normal.cols();
    for (Eigen::Index j = 0; j < columns; ++j)
        for (Eigen::Index i = std::max<Eigen::Index>(0, j - bandwidth); i <= std::min(columns - 1, j + bandwidth); ++i)
            normal(i, j) += ss * group.startStart(i, j) + se * (group.startEnd(i, j) + group.startEnd(j, i)) +
                            ee * group.endEnd(i, j);
}

// The frames of the envelope through a class's window: what a line of start
// gain 1 and end gain 0 reads, and one of 0 and 1.
void throughWindow(const WindowClass& group, const Eigen::VectorXd& envelope, std::vector<double>& start,
                   std::vector<double>& end)
{
    start.assign(group.frames.size(), 0.0);
    end.assign(group.frames.size(), 0.0);
    for (size_t j = 0; j < group.frames.size(); ++j) {
        const FrameBand& band = group.frames[j];
        for (size_t a = 0; a < band.start.size(); ++a) {
            start[j] += band.start[a] * envelope[band.first + static_cast<int>(a)];
            end[j] += band.end[a] * envelope[band.first + static_cast<int>(a)];
        }
    }
}

// The two gains, both at or above 0, whose line best fits the track; returns
// what is left unfitted, the sum of the squared differences.
double fitLine(const std::vector<double>& track, const std::vector<double>& u, const std::vector<double>& v,
               double& start, double& end)
{
    double uu = 0.0, uv = 0.0, vv = 0.0, tu = 0.0, tv = 0.0, tt = 0.0;
    for (size_t j = 0; j < track.size(); ++j) {
        uu += u[j] * u[j];
        uv += u[j] * v[j];
        vv += v[j] * v[j];
        tu += track[j] * u[j];
        tv += track[j] * v[j];
        tt += track[j] * track[j];
    }
    auto left = [&] { return tt - 2.0 * (start * tu + end * tv) + start * start * uu + 2.0 * start * end * uv + end * end * vv; };
    const double determinant = uu * vv - uv * uv;
    if (determinant > 1e-12 * uu * vv) {
        start = (tu * vv - tv * uv) / determinant;
        end = (tv * uu - tu * uv) / determinant;
        if (start >= 0.0 && end >= 0.0)
            return left();
    }
    // One gain at 0: the better of the two lines that keep the other.
    const double onlyStart = uu > 0.0 ? std::max(tu / uu, 0.0) : 0.0;
    const double onlyEnd = vv > 0.0 ? std::max(tv / vv, 0.0) : 0.0;
    const bool startBetter = onlyStart * tu >= onlyEnd * tv;  // each removes gain * its projection
    start = startBetter ? onlyStart : 0.0;
    end = startBetter ? 0.0 : onlyEnd;
    return left();
}

// The envelope, at or above 0, that minimises e'He - 2e'b: the free minimum
// held at 0, then coordinate descent from there.
Eigen::VectorXd nonNegativeMinimum(const Eigen::MatrixXd& normal, const Eigen::VectorXd& right, Eigen::VectorXd e)
{
    e = e.cwiseMax(0.0);
    Eigen::VectorXd gradient = normal * e - right;
    for (int sweep = 0; sweep < descentSweeps; ++sweep)
        for (Eigen::Index c = 0; c < e.size(); ++c) {
            const double diagonal = normal(c, c);
            if (diagonal <= 0.0)
                continue;
            const double moved = std::max(0.0, e[c] - gradient[c] / diagonal) - e[c];
            if (moved == 0.0)
                continue;
            e[c] += moved;
            gradient += moved * normal.col(c);
        }
    return e;
}

Eigen::VectorXd nonNegativeSolve(const Eigen::MatrixXd& normal, const Eigen::VectorXd& right, int bandwidth)
{
    const int columns = static_cast<int>(right.size());
    std::vector<Eigen::Triplet<double>> entries;
    for (int i = 0; i < columns; ++i)
        for (int j = std::max(0, i - bandwidth); j <= std::min(columns - 1, i + bandwidth); ++j)
            if (normal(i, j) != 0.0)
                entries.emplace_back(i, j, normal(i, j));
    Eigen::SparseMatrix<double> sparse(columns, columns);
    sparse.setFromTriplets(entries.begin(), entries.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(sparse);
    const Eigen::VectorXd free = solver.info() == Eigen::Success ? Eigen::VectorXd(solver.solve(right))
                                                                 : Eigen::VectorXd::Ones(columns);
    return nonNegativeMinimum(normal, right, free);
}

// The columns on straight lines between knots `spacing` columns apart, the
// last column a knot too: an envelope that cannot follow what changes faster.
Eigen::SparseMatrix<double> knotBasis(int columns, int spacing)
{
    const int knots = (columns - 2) / spacing + 2;
    std::vector<Eigen::Triplet<double>> entries;
    for (int c = 0; c < columns; ++c) {
        const int lastKnotColumn = columns - 1;
        const int k = std::min(c / spacing, knots - 2);
        const int from = k * spacing, to = k + 1 == knots - 1 ? lastKnotColumn : (k + 1) * spacing;
        const double t = to > from ? static_cast<double>(c - from) / (to - from) : 0.0;
        entries.emplace_back(c, k, 1.0 - t);
        entries.emplace_back(c, k + 1, t);
    }
    Eigen::SparseMatrix<double> basis(columns, knots);
    basis.setFromTriplets(entries.begin(), entries.end());
    return basis;
}

// The sound's RMS level around each column's middle, under a Hann window
// as short as the strong partials' shortest: shorter, it would follow the
// beats between them.
std::vector<double> loudnessOf(std::span<const float> sound, int columns, int loudnessWindow)
{
    const int segment = designSampleCount / columns;
    std::vector<double> loudness(static_cast<size_t>(columns), 0.0);
    for (int c = 0; c < columns; ++c) {
        const int middle = c * segment + segment / 2;
        double sum = 0.0, weight = 0.0;
        for (int i = 0; i < loudnessWindow; ++i) {
            const int k = middle - loudnessWindow / 2 + i;
            if (k < 0 || k >= static_cast<int>(sound.size()))
                continue;
            const double w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * (i + 0.5) / loudnessWindow);
            weight += w;
            sum += w * sound[static_cast<size_t>(k)] * sound[static_cast<size_t>(k)];
        }
        loudness[static_cast<size_t>(c)] = weight > 0.0 ? std::sqrt(sum / weight) : 0.0;
    }
    return loudness;
}

// What the loudness asks of the envelope at each column: the envelope that
// would make the partials' lines as loud as the sound there, and the lines'
// power there, which weighs the ask as the tracks' fit would weigh it.
struct LoudnessAsk {
    Eigen::VectorXd envelope;
    Eigen::VectorXd linePower;
};

LoudnessAsk askOfLoudness(const std::vector<double>& loudness, const EnvelopeFit& fit, int columns)
{
    const int segment = designSampleCount / columns;
    LoudnessAsk ask{Eigen::VectorXd::Zero(columns), Eigen::VectorXd::Zero(columns)};
    for (int c = 0; c < columns; ++c) {
        const double t = static_cast<double>(c * segment + segment / 2) / (designSampleCount - 1);
        double power = 0.0;
        for (size_t p = 0; p < fit.startGains.size(); ++p) {
            const double gain = fit.startGains[p] * (1.0 - t) + fit.endGains[p] * t;
            power += 0.5 * gain * gain;
        }
        ask.envelope[c] = power > 0.0 ? loudness[static_cast<size_t>(c)] / std::sqrt(power) : 0.0;
        ask.linePower[c] = 2.0 * power;
    }
    return ask;
}

// What one partial's line of gains 1 and 1 gets of a column through its
// class's window.
double seenBy(const WindowClass& group, int column)
{
    return group.startStart(column, column) + 2.0 * group.startEnd(column, column) + group.endEnd(column, column);
}

double median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// How well the windows see each column, against the columns in the middle
// of the second: 1 in the middle, near 0 at the very start under long windows.
std::vector<double> coverageOf(const std::map<int, WindowClass>& groups, int columns)
{
    std::vector<double> coverage(static_cast<size_t>(columns), 0.0);
    for (const auto& [length, group] : groups)
        for (int c = 0; c < columns; ++c)
            coverage[static_cast<size_t>(c)] += static_cast<double>(group.partials.size()) * seenBy(group, c);
    const double middle = median(coverage);
    for (double& c : coverage)
        c = middle > 0.0 ? c / middle : 1.0;
    return coverage;
}

// What a column well seen gets per unit of its lines' power.
double wellSeenOf(const std::map<int, WindowClass>& groups, int columns)
{
    std::vector<double> seen;
    for (const auto& [length, group] : groups)
        for (int c = 0; c < columns; ++c)
            seen.push_back(seenBy(group, c));
    return median(seen);
}

// The loudness is measured with the shortest window of the strong partials.
int loudnessWindowOf(const std::vector<PartialTrack>& tracks)
{
    auto loudest = [](const PartialTrack& track) { return *std::max_element(track.amplitude.begin(), track.amplitude.end()); };
    double strongest = 0.0;
    for (const PartialTrack& track : tracks)
        strongest = std::max(strongest, loudest(track));
    int length = 1 << 30;
    for (const PartialTrack& track : tracks)
        if (loudest(track) >= 0.1 * strongest)
            length = std::min(length, track.windowLength);
    return length;
}

}  // namespace

std::optional<EnvelopeFit> fitEnvelopes(const std::vector<PartialTrack>& tracks, std::span<const double> sampleAt,
                                        std::span<const float> sound, double beatHz, int columns,
                                        RenderProgress* progress)
{
    const std::vector<double> loudness = loudnessOf(sound, columns, loudnessWindowOf(tracks));
    const std::vector<SampleShape> shapes = sampleShapes(columns);
    std::map<int, WindowClass> groups;
    for (size_t p = 0; p < tracks.size(); ++p)
        groups[tracks[p].windowLength].partials.push_back(p);
    int bandwidth = 1;
    for (auto& [length, group] : groups) {
        group.frames = bandsFor(length, sampleAt, shapes);
        addGrams(group, columns);
        bandwidth = std::max(bandwidth, length / (designSampleCount / columns) + 2);
    }
    const std::vector<double> coverage = coverageOf(groups, columns);
    const double wellSeen = wellSeenOf(groups, columns);
    EnvelopeFit fit;
    fit.startGains.assign(tracks.size(), 0.0);
    fit.endGains.assign(tracks.size(), 0.0);
    Eigen::VectorXd envelope = Eigen::VectorXd::Ones(columns);
    // Knots at least a beat apart: the envelope does not follow the beats
    // between partials, which each partial's own track may hold.
    const int spacing = std::clamp(static_cast<int>(designRate / (std::max(beatHz, 1.0) * (designSampleCount / columns))), 1, columns / 4);
    const Eigen::SparseMatrix<double> basis = knotBasis(columns, spacing);
    std::vector<double> u, v, startSum, endSum;
    EnvelopeFit best;
    double bestLeft = std::numeric_limits<double>::infinity();
    bool carried = true;
    for (int round = 0; round <= rounds; ++round) {
        if (progress != nullptr && progress->cancelled())
            return std::nullopt;
        Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(columns, columns);
        Eigen::VectorXd right = Eigen::VectorXd::Zero(columns);
        double left = 0.0;
        for (auto& [length, group] : groups) {
            throughWindow(group, envelope, u, v);
            double ss = 0.0, se = 0.0, ee = 0.0;
            startSum.assign(group.frames.size(), 0.0);
            endSum.assign(group.frames.size(), 0.0);
            const double span = static_cast<double>(trackHopFor(length)) / trackHopFor(0);
            for (size_t p : group.partials) {
                left += span * fitLine(tracks[p].amplitude, u, v, fit.startGains[p], fit.endGains[p]);
                const double s = fit.startGains[p], e = fit.endGains[p];
                ss += s * s;
                se += s * e;
                ee += e * e;
                for (size_t j = 0; j < group.frames.size(); ++j) {
                    startSum[j] += s * tracks[p].amplitude[j];
                    endSum[j] += e * tracks[p].amplitude[j];
                }
            }
            // Long windows' frames lie further apart: each stands for as
            // much of the second as its hop, as every frame of the measure does.
            addWithin(normal, group, span * ss, span * se, span * ee, bandwidth);
            for (size_t j = 0; j < group.frames.size(); ++j) {
                const FrameBand& band = group.frames[j];
                for (size_t a = 0; a < band.start.size(); ++a)
                    right[band.first + static_cast<int>(a)] += span * (band.start[a] * startSum[j] + band.end[a] * endSum[j]);
            }
        }
        if (left < bestLeft) {
            bestLeft = left;
            best = fit;
            best.timeEnvelope.assign(envelope.data(), envelope.data() + columns);
        } else if (carried || round == rounds) {
            // Back to the best, whose lines fit it; on without carrying.
            carried = false;
            envelope = Eigen::Map<const Eigen::VectorXd>(best.timeEnvelope.data(), columns);
            fit = best;
            continue;
        }
        if (round == rounds)
            break;  // the last lines fit the last envelope
        const double mean = normal.trace() / columns;
        if (!(mean > 0.0))
            break;
        for (int c = 0; c + 1 < columns; ++c) {
            const double w = smoothness * mean;
            normal(c, c) += w;
            normal(c + 1, c + 1) += w;
            normal(c, c + 1) -= w;
            normal(c + 1, c) -= w;
        }
        // The pull is strong only where the windows see little of a column.
        const LoudnessAsk ask = askOfLoudness(loudness, fit, columns);
        for (int c = 0; c < columns; ++c) {
            const double seen = coverage[static_cast<size_t>(c)] / seenWell;
            const double pull = loudnessPull * ask.linePower[c] * wellSeen / (1.0 + seen * seen);
            normal(c, c) += pull;
            right[c] += pull * ask.envelope[c];
        }
        const Eigen::VectorXd before = envelope;
        if (spacing == 1) {
            envelope = nonNegativeSolve(normal, right, bandwidth);
        } else {
            const Eigen::MatrixXd reduced = basis.transpose() * (normal * basis);
            const Eigen::VectorXd reducedRight = basis.transpose() * right;
            const Eigen::VectorXd knots = nonNegativeMinimum(reduced, reducedRight, reduced.ldlt().solve(reducedRight));
            envelope = basis * knots;
        }
        if (carried && round > 0) {
            const double scale = envelope.maxCoeff() / std::max(before.maxCoeff(), 1e-300);
            envelope = (envelope + momentum * (envelope - scale * before)).cwiseMax(0.0);
        }
        const double largest = envelope.maxCoeff();
        if (!(largest > 0.0))
            envelope = Eigen::VectorXd::Ones(columns);
        else
            envelope /= largest;
    }
    fit.timeEnvelope.assign(envelope.data(), envelope.data() + columns);
    return fit;
}
