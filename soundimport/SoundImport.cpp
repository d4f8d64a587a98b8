#include "SoundImport.h"

#include "AmplitudeTracks.h"
#include "Companions.h"
#include "DesignRender.h"
#include "DesignRate.h"
#include "EnvelopeFit.h"
#include "ImportedDesign.h"
#include "MagnitudeFit.h"
#include "PartialPeaks.h"
#include "PartialRenderer.h"
#include "PitchTrack.h"
#include "RenderProgress.h"
#include "SoundClip.h"
#include "Wave1.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

namespace {

// Every curve of an imported design is as wide as the window's panels.
constexpr int importColumns = 588;
// Partials this far apart are told apart by the tracks' longest window.
constexpr double partialSeparationHz = 12.0;
// Work units of the progress besides one per partial.
constexpr int analysisWork = 6;
constexpr int fitWork = 12;
constexpr int matchWork = 2;
constexpr int refineWork = 12;
// Corrections of a pitch curve by the partials' phases.
constexpr int refinements = 2;
// A sound with less of its energy clear of its spectrum's floor is a noise.
constexpr double leastTonalShare = 0.5;
// How far the pitch curve reaches, in cents either way.
constexpr double pitchReachCents = 34.0;

bool stop(RenderProgress* progress)
{
    return progress != nullptr && progress->cancelled();
}

void advance(RenderProgress* progress, int work)
{
    if (progress != nullptr)
        progress->advance(work);
}

std::string shortfallOf(const PitchShifts& shifts, const ImportedSound& imported)
{
    // A noise's pitch and partials are no more than chance: it comes first.
    if (imported.shareInPartials < leastTonalShare)
        return "it is a noise, with no clear partials";
    double furthest = 0.0;
    for (size_t j = 0; j < shifts.cents.size(); ++j)
        if (shifts.weights[j] > 0.1)
            furthest = std::max(furthest, std::fabs(shifts.cents[j]));
    if (imported.shareAbove5k > 0.5)
        return "most of the sound lies above 5 kHz, where a design has no partials";
    if (furthest > pitchReachCents)
        return "its pitch glides further than the pitch curve reaches";
    return "it may hold several notes, or partials that rise and fall too differently for one time envelope";
}

// The smallest distance between two strong partials, within 25 dB of the
// strongest: the slowest beat between them.
double beatOf(const std::vector<Peak>& peaks)
{
    double strongest = -1e300;
    for (const Peak& peak : peaks)
        strongest = std::max(strongest, peak.decibels);
    double beat = 1e300, previous = -1e300;
    for (const Peak& peak : peaks) {
        if (peak.decibels < strongest - neighbourBelowDecibels)
            continue;
        beat = std::min(beat, peak.hz - previous);
        previous = peak.hz;
    }
    return beat < 1e299 ? beat : 1000.0;
}

// The typical distance between neighbouring strong partials: the median
// gap, a harmonic series' fundamental.
double typicalGapOf(const std::vector<Peak>& peaks)
{
    double strongest = -1e300;
    for (const Peak& peak : peaks)
        strongest = std::max(strongest, peak.decibels);
    std::vector<double> gaps;
    double previous = -1e300;
    for (const Peak& peak : peaks) {
        if (peak.decibels < strongest - neighbourBelowDecibels)
            continue;
        if (previous > -1e299)
            gaps.push_back(peak.hz - previous);
        previous = peak.hz;
    }
    if (gaps.empty())
        return 1000.0;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

}  // namespace

std::vector<float> renderImported(const Patch& design)
{
    Wave1 mix;
    renderDesignMix(design, mix);
    Wave1 out(mix.count, mix.rate);
    out.applyTimeEnvelopeOf(design.timeEnvelope, mix);
    return {out.data.get(), out.data.get() + out.count};
}

namespace {

// The fit of a set of partials refined against what the match measures.
struct Refinement {
    const std::vector<float>& second;
    const std::vector<float>& ratios;
    double fundamental;
    double gapHz;

    // `imported` made the refined design where that measures better; the
    // refined fit, nothing when cancelled.
    std::optional<EnvelopeFit> keepCloser(const PartialSet& partials, ImportedSound& imported,
                                          RenderProgress* progress) const
    {
        const std::optional<RefinedFit> refined =
            refineByMagnitudes({second, partials.hz, ratios, gapHz}, partials.fit, progress);
        if (!refined)
            return std::nullopt;
        DesignParts closer{fundamental, partials.hz, &refined->fit, ratios, {}};
        Patch design = designFrom(closer);
        const SoundMatch match = measureMatch(second, renderImported(design));
        if (match.spectralConvergence < imported.match.spectralConvergence) {
            imported.design = std::move(design);
            imported.match = match;
        }
        return refined->fit;
    }
};

// What one design advances the progress by.
int workPerDesign(int maxPartials)
{
    return maxPartials + analysisWork + fitWork + matchWork + refineWork;
}

// The partials of the second on the engine's time axis of `ratios`, and
// their tracks; nothing when cancelled.
struct Partials {
    EngineTime steady;
    std::vector<Peak> peaks;
    std::vector<PartialTrack> tracks;
};

std::optional<Partials> partialsFor(const std::vector<float>& second, const std::vector<float>& ratios,
                                    int maxPartials, RenderProgress* progress)
{
    Partials found{onEngineTime(second, sineScaleTrack(designSampleCount, designRate, ratios)), {}, {}};
    found.peaks = findPeaks(found.steady.samples, maxPartials, partialSeparationHz, importColumns);
    if (found.peaks.empty())
        throw SoundImportError("the sound has no partial below 5 kHz that a design could hold");
    std::vector<TrackedPartial> partials;
    for (const Peak& peak : found.peaks)
        partials.push_back({peak.hz, peak.decibels});
    found.tracks = measureTracks(found.steady.samples, partials, nullptr);
    if (found.tracks.empty() || stop(progress))
        return std::nullopt;
    return found;
}

// One design of the second for a given pitch curve: its partials found on
// the engine's time axis that curve makes, their tracks and the fit.
// Progress advances by workPerDesign(maxPartials).
std::optional<ImportedSound> designFor(const std::vector<float>& second, std::vector<float> ratios,
                                       int maxPartials, RenderProgress* progress)
{
    std::optional<Partials> found = partialsFor(second, ratios, maxPartials, progress);
    const bool curved = !std::all_of(ratios.begin(), ratios.end(), [](float r) { return r == 1.0f; });
    for (int pass = 0; found && curved && pass < refinements; ++pass) {
        // The partials' phases show what the spectra could not: again on
        // the curve they correct.
        const int frames = 1 + designSampleCount / PitchShifts::hop;
        const TimingError lead = timingError(found->tracks, PitchShifts::hop, frames);
        ratios = refinePitchCurve(ratios, lead.samples, lead.weights);
        found = partialsFor(second, ratios, maxPartials, progress);
    }
    advance(progress, analysisWork + maxPartials);
    if (!found)
        return std::nullopt;
    const EngineTime& steady = found->steady;
    std::vector<Peak>& peaks = found->peaks;
    const std::vector<PartialTrack>& tracks = found->tracks;
    std::vector<double> hz;
    for (size_t p = 0; p < peaks.size(); ++p)
        hz.push_back(peaks[p].hz = tracks[p].hz);
    const Fundamental fundamental = findFundamental(peaks);

    const std::optional<EnvelopeFit> fit =
        fitEnvelopes(tracks, steady.sampleAt, second, beatOf(peaks), importColumns, progress);
    if (!fit || stop(progress))
        return std::nullopt;
    advance(progress, fitWork);

    ImportedSound imported;
    imported.pitched = fundamental.pitched;
    DesignParts parts{fundamental.hz, hz, &*fit, ratios, {}};
    imported.design = designFrom(parts);
    imported.match = measureMatch(second, renderImported(imported.design));
    // The fit again against what the match measures, and again from there
    // with the companions the partials hide, each kept where it measures better.
    const Refinement refinement{second, ratios, fundamental.hz, typicalGapOf(peaks)};
    const std::optional<EnvelopeFit> refined = refinement.keepCloser({hz, *fit}, imported, progress);
    if (!refined)
        return std::nullopt;
    const PartialSet withHidden = withCompanions(steady.samples, peaks, {hz, *refined}, importColumns, maxPartials);
    if (withHidden.hz.size() > hz.size() && !refinement.keepCloser(withHidden, imported, progress))
        return std::nullopt;
    advance(progress, refineWork);
    imported.shareAbove5k = shareAbove5k(steady.samples);
    imported.shareInPartials = shareInPartials(steady.samples);
    advance(progress, matchWork);
    return imported;
}

}  // namespace

std::optional<ImportedSound> analyseSound(std::span<const float> given, int maxPartials, RenderProgress* progress)
{
    std::vector<float> second(designSampleCount, 0.0f);
    std::copy_n(given.begin(), std::min<size_t>(given.size(), second.size()), second.begin());
    maxPartials = std::clamp(maxPartials, 1, mostImportPartials);
    const PitchShifts shifts = measurePitchShifts(second);
    // A pitch that moves is tried with its curve and without: a curve that
    // follows a short glide or a vibrato only part of the way may do worse.
    std::vector<std::vector<float>> curves{std::vector<float>(importColumns, 1.0f)};
    if (pitchMoves(shifts))
        curves.push_back(fitPitchCurve(shifts, importColumns));
    if (progress != nullptr)
        progress->start(static_cast<std::int64_t>(curves.size()) * workPerDesign(maxPartials));
    // The designs of the curves are made side by side, each on a core of its own.
    std::vector<std::future<std::optional<ImportedSound>>> others;
    for (size_t c = 1; c < curves.size(); ++c)
        others.push_back(std::async(std::launch::async, designFor, std::cref(second), curves[c], maxPartials, progress));
    std::vector<std::optional<ImportedSound>> designs;
    designs.push_back(designFor(second, curves.front(), maxPartials, progress));
    for (auto& other : others)
        designs.push_back(other.get());
    std::optional<ImportedSound> best;
    for (std::optional<ImportedSound>& imported : designs) {
        if (!imported)
            return std::nullopt;
        if (!best || imported->match.spectralConvergence < best->match.spectralConvergence)
            best = std::move(imported);
    }
    if (best->match.spectralConvergence > poorMatch)
        best->shortfall = shortfallOf(shifts, *best);
    return best;
}

std::optional<ImportedSound> importSound(const std::filesystem::path& path, const ImportSettings& settings,
                                         RenderProgress* progress)
{
    const SoundClip clip = readSoundClip(path, settings.fromSeconds);
    std::optional<ImportedSound> imported;
    try {
        imported = analyseSound(clip.samples, settings.maxPartials, progress);
    } catch (const SoundImportError& error) {
        throw SoundImportError("\"" + path.string() + "\": " + error.what());
    }
    if (imported)
        imported->startSeconds = clip.startSeconds;
    return imported;
}

std::string importSummary(const std::string& fileName, const ImportedSound& imported)
{
    const size_t count = imported.design.partials.size();
    return "Imported " + fileName + ": " + std::to_string(count) + (count == 1 ? " partial" : " partials") +
           ", match " + std::to_string(imported.match.percent()) + " %";
}

std::string shortfallWarning(const ImportedSound& imported)
{
    if (imported.shortfall.empty())
        return {};
    return "a design cannot hold all of this sound: " + imported.shortfall;
}
