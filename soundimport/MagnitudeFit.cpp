#include "MagnitudeFit.h"

#include "DesignRate.h"
#include "RenderProgress.h"
#include "SampleShapes.h"
#include "SineTrack.h"
#include "Spectra.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// The measure's frames (MatchMeasure.cpp).
constexpr int frameLength = 1024;
constexpr int hop = 256;
constexpr int frames = 1 + designSampleCount / hop;
constexpr int bins = frameLength / 2 + 1;
constexpr int samples = designSampleCount;
// Rounds of the refinement at most: they stop once one gains less than
// `settledBy` of SC, which most sounds reach within a few dozen.
constexpr int rounds = 80;
constexpr double settledBy = 2e-5;
// The smallest gain a level gives against the largest: 0.02 against 20.
constexpr double smallestShare = 0.001;
// What a bend of the envelope costs, per unit of the power its knot holds.
constexpr double bendCost = 0.1;

using Spectrum = std::vector<std::complex<double>>;  // frames * bins

// The short-time transform the measure takes, and its adjoint: for every
// frame, the window times the real part of the sum over the bins it keeps.
class Frames {
public:
    Frames() : window(hannWindow(frameLength)), frame(frameLength), bin(bins) {}

    Spectrum forward(const std::vector<double>& y)
    {
        Spectrum out(static_cast<size_t>(frames) * bins);
        for (int j = 0; j < frames; ++j) {
            const int first = j * hop - frameLength / 2;
            for (int i = 0; i < frameLength; ++i) {
                const int k = first + i;
                frame[static_cast<size_t>(i)] = k >= 0 && k < samples ? y[static_cast<size_t>(k)] * window[static_cast<size_t>(i)] : 0.0;
            }
            fft.transform(frame, std::span(out).subspan(static_cast<size_t>(j) * bins, bins));
        }
        return out;
    }

    std::vector<double> adjoint(const Spectrum& spectrum)
    {
        std::vector<double> out(samples, 0.0);
        for (int j = 0; j < frames; ++j) {
            // The inverse transform counts each bin but the first and the
            // last twice, for its mirror image.
            for (int b = 0; b < bins; ++b) {
                const std::complex<double> value = spectrum[static_cast<size_t>(j) * bins + static_cast<size_t>(b)];
                bin[static_cast<size_t>(b)] = b == 0 || b == bins - 1 ? value : 0.5 * value;
            }
            inverse.transform(bin, frame);
            const int first = j * hop - frameLength / 2;
            for (int i = std::max(0, -first); i < std::min(frameLength, samples - first); ++i)
                out[static_cast<size_t>(first + i)] += window[static_cast<size_t>(i)] * frame[static_cast<size_t>(i)];
        }
        return out;
    }

    // What the adjoint makes of the transform of a sample, nearly: half the
    // frame length times the squares of the windows over it (exactly so but
    // for the first and the last bin).
    std::vector<double> depth() const
    {
        std::vector<double> out(samples, 0.0);
        for (int j = 0; j < frames; ++j) {
            const int first = j * hop - frameLength / 2;
            for (int i = std::max(0, -first); i < std::min(frameLength, samples - first); ++i)
                out[static_cast<size_t>(first + i)] += 0.5 * frameLength * window[static_cast<size_t>(i)] * window[static_cast<size_t>(i)];
        }
        return out;
    }

private:
    std::vector<double> window;
    std::vector<double> frame;
    Spectrum bin;
    RealFft fft{frameLength};
    InverseRealFft inverse{frameLength};
};

// |z| without the care for overflow that std::abs takes (hypot): the bins
// of a second of sound lie far from it.
double sizeOf(std::complex<double> z)
{
    return std::sqrt(z.real() * z.real() + z.imag() * z.imag());
}

// SC of a render's transform against the sound's magnitudes, and the gain
// that fits it.
struct Misfit {
    double spectralConvergence;
    double gain;
};

Misfit misfitOf(const std::vector<double>& magnitudes, const Spectrum& render)
{
    double xy = 0.0, yy = 0.0, xx = 0.0;
    for (size_t i = 0; i < magnitudes.size(); ++i) {
        const double y = sizeOf(render[i]);
        xy += magnitudes[i] * y;
        yy += y * y;
        xx += magnitudes[i] * magnitudes[i];
    }
    if (!(xx > 0.0 && yy > 0.0))
        return {1.0, 0.0};
    return {std::sqrt(std::max(0.0, 1.0 - xy * xy / (xx * yy))), xy / yy};
}

// The design's render as the refinement sees it: every partial's sine on
// the engine's own argument, its line, the envelope.
using Sines = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct Model {
    std::vector<SampleShape> shapes;
    Eigen::VectorXd start, end;  // the shapes' lines
    Sines sines;                 // a row per partial
    std::vector<double> depth;

    double envelopeAt(const std::vector<double>& envelope, int n) const
    {
        const SampleShape& s = shapes[static_cast<size_t>(n)];
        return envelope[static_cast<size_t>(s.column)] * s.envelope;
    }

    // What gains of `g0` at the start and `g1` at the end give the mix.
    Eigen::VectorXd mixOf(const Eigen::VectorXd& g0, const Eigen::VectorXd& g1) const
    {
        const Eigen::VectorXd fromStart = (sines.transpose() * g0.cast<float>()).cast<double>();
        const Eigen::VectorXd fromEnd = (sines.transpose() * g1.cast<float>()).cast<double>();
        return start.cwiseProduct(fromStart) + end.cwiseProduct(fromEnd);
    }

    // The partials' lines summed, before the envelope.
    std::vector<double> mix(const EnvelopeFit& fit) const
    {
        const Eigen::VectorXd out = mixOf(Eigen::Map<const Eigen::VectorXd>(fit.startGains.data(), static_cast<Eigen::Index>(fit.startGains.size())),
                                          Eigen::Map<const Eigen::VectorXd>(fit.endGains.data(), static_cast<Eigen::Index>(fit.endGains.size())));
        return {out.data(), out.data() + out.size()};
    }
};

Model modelOf(const MagnitudeFitParts& parts, int columns)
{
    Model model{sampleShapes(columns), Eigen::VectorXd(samples), Eigen::VectorXd(samples), {}, Frames().depth()};
    for (int n = 0; n < samples; ++n) {
        model.start[n] = model.shapes[static_cast<size_t>(n)].start;
        model.end[n] = model.shapes[static_cast<size_t>(n)].end;
    }
    const std::vector<double> sineScale = sineScaleTrack(samples, designRate, parts.pitchRatios);
    model.sines.resize(static_cast<Eigen::Index>(parts.hz.size()), samples);
    for (size_t p = 0; p < parts.hz.size(); ++p) {
        const double freq = static_cast<float>(parts.hz[p]);  // as the design holds it
        for (int n = 0; n < samples; ++n)
            model.sines(static_cast<Eigen::Index>(p), n) = static_cast<float>(std::sin(sineScale[static_cast<size_t>(n)] * freq));
    }
    return model;
}

// The two gains, both at or above 0, that minimise g'Hg/2 - g'c.
void nonNegativePair(double h00, double h01, double h11, double c0, double c1, double& g0, double& g1)
{
    const double determinant = h00 * h11 - h01 * h01;
    if (determinant > 1e-12 * h00 * h11) {
        g0 = (c0 * h11 - c1 * h01) / determinant;
        g1 = (c1 * h00 - c0 * h01) / determinant;
        if (g0 >= 0.0 && g1 >= 0.0)
            return;
    }
    const double only0 = h00 > 0.0 ? std::max(c0 / h00, 0.0) : 0.0;
    const double only1 = h11 > 0.0 ? std::max(c1 / h11, 0.0) : 0.0;
    const bool first = only0 * c0 >= only1 * c1;  // each lowers the quadratic by gain * c / 2
    g0 = first ? only0 : 0.0;
    g1 = first ? 0.0 : only1;
}

// One step of every partial's gains at once against the adjoint `target`
// of the phased magnitudes, the envelope held; `mix` follows. Each partial
// moves toward its own best pair as though the others stood still (their
// sines nearly orthogonal, and a sine's square a half on the average),
// and all of them together as far along that as lowers the misfit most.
// A gain the design holds stays at least the smallest a level gives
// against the largest: the measure, on magnitudes, hardly hears a weak
// partial, but the partial is there all the same.
void stepGains(const Model& model, const std::vector<double>& envelope, const std::vector<double>& target,
               EnvelopeFit& fit, std::vector<double>& mix)
{
    Eigen::VectorXd weight(samples), residual(samples);
    for (int n = 0; n < samples; ++n) {
        const size_t i = static_cast<size_t>(n);
        const double env = model.envelopeAt(envelope, n);
        weight[n] = model.depth[i] * env * env;
        residual[n] = env * target[i] - weight[n] * mix[i];
    }
    const Eigen::VectorXd c0 = (model.sines * residual.cwiseProduct(model.start).cast<float>()).cast<double>();
    const Eigen::VectorXd c1 = (model.sines * residual.cwiseProduct(model.end).cast<float>()).cast<double>();
    const double h00 = 0.5 * weight.dot(model.start.cwiseProduct(model.start));
    const double h01 = 0.5 * weight.dot(model.start.cwiseProduct(model.end));
    const double h11 = 0.5 * weight.dot(model.end.cwiseProduct(model.end));
    double largest = 0.0;
    for (size_t p = 0; p < fit.startGains.size(); ++p)
        largest = std::max({largest, fit.startGains[p], fit.endGains[p]});
    const double least = smallestShare * largest;
    const Eigen::Index count = model.sines.rows();
    Eigen::VectorXd d0(count), d1(count);
    for (Eigen::Index p = 0; p < count; ++p) {
        const size_t q = static_cast<size_t>(p);
        const double old0 = fit.startGains[q], old1 = fit.endGains[q];
        // A gain the design holds (half the least and above, as a level
        // rounds it) stays at the least or above: the pair's excess over it.
        const double low0 = old0 >= 0.5 * least ? least : 0.0, low1 = old1 >= 0.5 * least ? least : 0.0;
        double g0 = 0.0, g1 = 0.0;
        nonNegativePair(h00, h01, h11, c0[p] + h00 * (old0 - low0) + h01 * (old1 - low1),
                        c1[p] + h01 * (old0 - low0) + h11 * (old1 - low1), g0, g1);
        d0[p] = g0 + low0 - old0;
        d1[p] = g1 + low1 - old1;
    }
    const Eigen::VectorXd moved = model.mixOf(d0, d1);
    // The misfit along the step is a parabola: its lowest point, within the step.
    const double slope = residual.dot(moved), curve = moved.dot(weight.cwiseProduct(moved));
    if (!(slope > 0.0 && curve > 0.0))
        return;
    const double along = std::min(1.0, slope / curve);
    for (size_t q = 0; q < fit.startGains.size(); ++q) {
        fit.startGains[q] = std::max(0.0, fit.startGains[q] + along * d0[static_cast<Eigen::Index>(q)]);
        fit.endGains[q] = std::max(0.0, fit.endGains[q] + along * d1[static_cast<Eigen::Index>(q)]);
    }
    for (int n = 0; n < samples; ++n)
        mix[static_cast<size_t>(n)] += along * moved[n];
}

// The envelope, at or above 0, the best for the mix held, on knots
// `spacing` columns apart, straight between them, each bend of it costing
// `bendCost` times the power there: each step of the envelope clicks across
// the whole spectrum, and a jittering envelope's clicks sound where a
// sound's partials rise and fall smoothly.
void fitColumns(const Model& model, const std::vector<double>& target, const std::vector<double>& mix,
                int spacing, std::vector<double>& envelope)
{
    const size_t columns = envelope.size();
    std::vector<double> along(columns, 0.0), power(columns, 0.0);
    for (int n = 0; n < samples; ++n) {
        const size_t i = static_cast<size_t>(n);
        const SampleShape& s = model.shapes[i];
        const double shaped = s.envelope * mix[i];
        along[static_cast<size_t>(s.column)] += target[i] * shaped;
        power[static_cast<size_t>(s.column)] += model.depth[i] * shaped * shaped;
    }
    // Each column a share of its two knots.
    const size_t knots = (columns - 1 + static_cast<size_t>(spacing) - 1) / static_cast<size_t>(spacing) + 1;
    auto knotOf = [&](size_t c, double& t) {
        const size_t k = c / static_cast<size_t>(spacing);
        const size_t to = std::min((k + 1) * static_cast<size_t>(spacing), columns - 1);
        const size_t from = k * static_cast<size_t>(spacing);
        t = to > from ? static_cast<double>(c - from) / static_cast<double>(to - from) : 0.0;
        return k;
    };
    // The normal equations on the knots, and the cost of their bends: the
    // squared second differences, which leave a steady rise or fall and an
    // attack's one corner nearly free, and not a jitter.
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::VectorXd right = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(knots));
    double mean = 0.0;
    for (size_t c = 0; c < columns; ++c) {
        double t = 0.0;
        const Eigen::Index k = static_cast<Eigen::Index>(knotOf(c, t));
        entries.emplace_back(k, k, (1 - t) * (1 - t) * power[c]);
        right[k] += (1 - t) * along[c];
        if (t > 0.0) {
            entries.emplace_back(k + 1, k + 1, t * t * power[c]);
            entries.emplace_back(k, k + 1, t * (1 - t) * power[c]);
            entries.emplace_back(k + 1, k, t * (1 - t) * power[c]);
            right[k + 1] += t * along[c];
        }
        mean += power[c] / static_cast<double>(knots);
    }
    if (!(mean > 0.0))
        return;
    std::vector<double> local(knots, 0.0);
    for (size_t c = 0; c < columns; ++c)
        local[c / static_cast<size_t>(spacing)] += power[c] / spacing;
    const double bend[3] = {1.0, -2.0, 1.0};
    for (Eigen::Index k = 1; k + 1 < static_cast<Eigen::Index>(knots); ++k)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                entries.emplace_back(k - 1 + a, k - 1 + b, bendCost * local[static_cast<size_t>(k)] * bend[a] * bend[b]);
    for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(knots); ++k)
        entries.emplace_back(k, k, 1e-12 * mean);
    Eigen::SparseMatrix<double> normal(static_cast<Eigen::Index>(knots), static_cast<Eigen::Index>(knots));
    normal.setFromTriplets(entries.begin(), entries.end());
    // Banded, so taken in its own order, which fills nothing in.
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::NaturalOrdering<int>> solver(normal);
    if (solver.info() != Eigen::Success)
        return;
    Eigen::VectorXd knot = solver.solve(right).cwiseMax(0.0);
    // Held at 0, then put right by a few sweeps.
    for (int sweep = 0; sweep < 4; ++sweep)
        for (Eigen::Index k = 0; k < knot.size(); ++k) {
            double diagonal = 0.0, others = 0.0;
            for (Eigen::SparseMatrix<double>::InnerIterator it(normal, k); it; ++it) {
                if (it.row() == k)
                    diagonal = it.value();
                else
                    others += it.value() * knot[it.row()];
            }
            if (diagonal > 0.0)
                knot[k] = std::max(0.0, (right[k] - others) / diagonal);
        }
    for (size_t c = 0; c < columns; ++c) {
        double t = 0.0;
        const size_t k = knotOf(c, t);
        envelope[c] = (1 - t) * knot[k] + (t > 0.0 ? t * knot[k + 1] : 0.0);
    }
}

// The envelope's largest column made 1 and the gains scaled to keep the
// render, times `gain`; returns what the gains were multiplied by.
double normalise(EnvelopeFit& fit, double gain)
{
    const double largest = *std::max_element(fit.timeEnvelope.begin(), fit.timeEnvelope.end());
    const double scale = largest > 0.0 ? 1.0 / largest : 1.0;
    for (double& e : fit.timeEnvelope)
        e *= scale;
    for (size_t p = 0; p < fit.startGains.size(); ++p) {
        fit.startGains[p] *= gain / scale;
        fit.endGains[p] *= gain / scale;
    }
    return gain / scale;
}

// Knots as far apart as the sound's partials lie apart (a harmonic
// series' period): an envelope that changed faster would shape the period
// itself, moving each partial's sound onto its neighbours through clicks.
int knotSpacing(double gapHz, int columns)
{
    const int segment = samples / columns;
    return std::clamp(static_cast<int>(designRate / (std::max(gapHz, 1.0) * segment)), 1, columns / 4);
}

}  // namespace

std::optional<RefinedFit> refineByMagnitudes(const MagnitudeFitParts& parts, const EnvelopeFit& start,
                                             RenderProgress* progress)
{
    const int columns = static_cast<int>(start.timeEnvelope.size());
    const Model model = modelOf(parts, columns);
    const int spacing = knotSpacing(parts.gapHz, columns);
    Frames frames;
    std::vector<float> sound(samples, 0.0f);
    std::copy_n(parts.sound.begin(), std::min<size_t>(parts.sound.size(), samples), sound.begin());
    const std::vector<double> magnitudes = magnitudeFrames(sound, hannWindow(frameLength), hop, ::frames, frameLength);

    RefinedFit best{start, 1.0};
    EnvelopeFit fit = start;
    std::vector<double> mix = model.mix(fit);
    for (int round = 0;; ++round) {
        if (progress != nullptr && progress->cancelled())
            return std::nullopt;
        std::vector<double> render(samples);
        for (int n = 0; n < samples; ++n)
            render[static_cast<size_t>(n)] = model.envelopeAt(fit.timeEnvelope, n) * mix[static_cast<size_t>(n)];
        Spectrum spectrum = frames.forward(render);
        const Misfit misfit = misfitOf(magnitudes, spectrum);
        const bool settled = best.spectralConvergence - misfit.spectralConvergence < settledBy;
        if (misfit.spectralConvergence < best.spectralConvergence)
            best = {fit, misfit.spectralConvergence};
        if (round == rounds || (round > 0 && settled) || !(misfit.gain > 0.0))
            break;
        // The render at the scale that fits, its phases given to the sound's magnitudes.
        const double scaled = normalise(fit, misfit.gain);
        for (double& m : mix)
            m *= scaled;
        for (size_t i = 0; i < spectrum.size(); ++i) {
            const double size = sizeOf(spectrum[i]);
            spectrum[i] = size > 0.0 ? spectrum[i] * (magnitudes[i] / size) : std::complex<double>(magnitudes[i], 0.0);
        }
        const std::vector<double> target = frames.adjoint(spectrum);
        stepGains(model, fit.timeEnvelope, target, fit, mix);
        fitColumns(model, target, mix, spacing, fit.timeEnvelope);
        const double rescaled = normalise(fit, 1.0);
        for (double& m : mix)
            m *= rescaled;
    }
    normalise(best.fit, 1.0);
    return best;
}
