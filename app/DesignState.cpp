/*
 * Captures the design from the sound model and the form into a shared state, puts one back, and
 * compares two states. captureDesign reads the model through capturePatch and the global
 * `partials`; applyDesign writes back through applyPatch and the same global. The comparisons
 * nest: sameState asks samePatch, which asks sameMixInputs, so a field added to a narrower one
 * also counts in the wider ones.
 */
#include "DesignState.h"

#include "SoundModel.h"

#include <algorithm>

namespace {

// Starts at 1, so a state made without captureDesign, whose id stays 0, never matches the first
// captured ones.
long nextStateId = 1;

template <typename T>
std::size_t storedBytes(const std::vector<T>& items)
{
    return items.size() * sizeof(T);
}

bool samePartials(const std::vector<Partial>& a, const std::vector<Partial>& b)
{
    // The four-iterator std::equal also compares lengths, so a list that is only the beginning of
    // the other is not the same. Values are compared exactly, with no tolerance.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Partial& x, const Partial& y) { return x.amp == y.amp && x.freq == y.freq; });
}

bool sameRatios(const std::vector<PitchPoint>& a, const std::vector<PitchPoint>& b)
{
    // Only the ratio counts here; samePitchRows looks at the rows apart, so points whose rows
    // alone differ still share a mix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PitchPoint& x, const PitchPoint& y) { return x.ratio == y.ratio; });
}

bool samePitchRows(const std::vector<PitchPoint>& a, const std::vector<PitchPoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PitchPoint& x, const PitchPoint& y) { return x.row == y.row; });
}

bool sameSpectrum(const std::vector<SpectrumPoint>& a, const std::vector<SpectrumPoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SpectrumPoint& x, const SpectrumPoint& y) {
        return x.row == y.row && x.level == y.level;
    });
}

}  // namespace

std::size_t DesignState::memoryBytes(const DesignState* previous) const
{
    std::size_t bytes = sizeof(*this) + storedBytes(design.partials) + storedBytes(design.spectrum) +
                        storedBytes(design.envelope) + storedBytes(design.pitchCurve) + storedBytes(design.timeEnvelope);
    // A mix pointer shared with `previous` adds nothing. A mix still empty counts as 22050 floats,
    // 88200 bytes where a float takes four.
    const bool ownMix = previous == nullptr || previous->mix != mix;
    // A mix on its way will soon hold a whole buffer: count it already.
    if (ownMix && mix != nullptr)
        bytes += sizeof(RenderedMix) + std::max(storedBytes(mix->samples), std::size_t{22050} * sizeof(float));
    return bytes;
}

std::shared_ptr<DesignState> captureDesign(const FormFields& form, std::shared_ptr<RenderedMix> mix, bool enveloped)
{
    auto state = std::make_shared<DesignState>();
    state->design = capturePatch(form.pitch);
    state->fundamental = partials.fundamental;
    state->form = form;
    state->mix = std::move(mix);
    state->enveloped = enveloped;
    state->id = nextStateId++;
    return state;
}

void applyDesign(const DesignState& state)
{
    applyPatch(state.design);
    // Set after applyPatch, so that the state's own fundamental is the one that stands.
    partials.fundamental = state.fundamental;
}

bool sameMixInputs(const DesignState& a, const DesignState& b)
{
    return samePartials(a.design.partials, b.design.partials) && a.design.envelope == b.design.envelope &&
           sameRatios(a.design.pitchCurve, b.design.pitchCurve);
}

bool samePatch(const DesignState& a, const DesignState& b)
{
    return sameMixInputs(a, b) && a.design.pitch == b.design.pitch && sameSpectrum(a.design.spectrum, b.design.spectrum) &&
           samePitchRows(a.design.pitchCurve, b.design.pitchCurve) && a.design.timeEnvelope == b.design.timeEnvelope;
}

bool sameState(const DesignState& a, const DesignState& b)
{
    // Neither the id nor the mix pointer is compared, so two captures of an unchanged design are
    // equal.
    return samePatch(a, b) && a.fundamental == b.fundamental && a.form.partialCount == b.form.partialCount &&
           a.form.message == b.form.message && a.enveloped == b.enveloped;
}
