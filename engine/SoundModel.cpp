/*
 * Holds the one design in globals and turns it into sound. The create functions size the curves;
 * reset and patch loading then change values within those sizes. regenerate is the path to sound:
 * the partials are rendered through the pitch and envelope curves into mixWave, normalised, then
 * shaped by the time envelope into outWave. Changing a curve or the partials rebuilds no sound
 * here, so the caller runs regenerate afterwards. Nothing locks these globals, so a thread that
 * renders from them must not overlap one that edits them.
 */
#include "SoundModel.h"

#include "DesignRender.h"
#include "Numeric.h"
#include "PartialRenderer.h"

#include <algorithm>
#include <span>

// Defined in one place so that they are constructed in this order
// (partials, outWave, mixWave) and destroyed in the reverse one.
WindowHandle formWindow = nullptr;

std::vector<float> specAmp;
std::vector<int> specY;
std::vector<float> envAmp;
std::vector<int> pitchY;
std::vector<float> pitchRatio;
std::vector<float> timeEnv;
int specCount = 0;
int envCount = 0;
int pitchCount = 0;
int timeCount = 0;

List partials;
Wave1 outWave(designSampleCount, designRate);
Wave1 mixWave(designSampleCount, designRate);

int renderThreadCount = 0;

namespace {

// The curve's first `count` values: the counts are what the panels set, the
// vectors hold the values.
std::span<const float> firstColumns(const std::vector<float>& values, int count)
{
    // A negative count gives an empty span and one beyond the vector gives the whole of it: with
    // 200 values, -1 gives 0 of them and 300 gives 200.
    return std::span<const float>(values).first(static_cast<size_t>(std::clamp<long long>(count, 0, static_cast<long long>(values.size()))));
}

// Copies one member of each patch entry over the curve's first entries, as
// far as both reach.
template <typename Entry, typename Value>
void fillCurve(std::vector<Value>& curve, const std::vector<Entry>& section, Value Entry::*member)
{
    const size_t n = std::min(curve.size(), section.size());
    for (size_t i = 0; i < n; ++i)
        curve[i] = section[i].*member;
}

}  // namespace

// ---------------------------------------------------------------- the curves

void createSpectrumCurve(int count)
{
    specCount = count > 0 ? count : 0;
    specAmp.assign(specCount, initialLevel);
}

void createEnvelopeCurves(int count, int envelopeHeight)
{
    envCount = count > 0 ? count : 0;
    envAmp.assign(envCount, initialLevel);
    // specY belongs to the spectrum axis but is created here, at the
    // spectrum panel's width, and starts at this panel's middle row.
    specY.assign(specCount, middleRow(envelopeHeight));
}

void createPitchCurves(int count, int pitchHeight)
{
    pitchCount = count > 0 ? count : 0;
    pitchY.assign(pitchCount, middleRow(pitchHeight));
    pitchRatio.assign(pitchCount, initialRatio);
}

void createTimeCurve(int count)
{
    timeCount = count > 0 ? count : 0;
    timeEnv.assign(timeCount, initialGain);
}

void createAllCurves(int width, PanelHeights heights)
{
    // The spectrum comes first: createEnvelopeCurves sizes specY by specCount, which would
    // otherwise still hold its old value.
    createSpectrumCurve(width);
    createTimeCurve(width);
    createEnvelopeCurves(width, heights.envelope);
    createPitchCurves(width, heights.pitch);
}

void resetCurves(int spectrumHeight, int pitchHeight)
{
    // specY is indexed up to specCount, so createEnvelopeCurves must have run since that count
    // last grew.
    for (int i = 0; i < specCount; ++i) {
        specAmp[i] = initialLevel;
        specY[i] = middleRow(spectrumHeight);
    }
    for (int i = 0; i < timeCount; ++i)
        timeEnv[i] = initialGain;
    // Written directly: converting the middle row would not give exactly 1.
    for (int i = 0; i < pitchCount; ++i) {
        pitchRatio[i] = initialRatio;
        pitchY[i] = middleRow(pitchHeight);
    }
    for (int i = 0; i < envCount; ++i)
        envAmp[i] = initialLevel;
}

// ---------------------------------------------------------------- the partials

void makeHarmonics(float pitch, WindowHandle window)
{
    formWindow = window;
    // The series is added to whatever the list already holds; nothing is cleared here.
    for (float f : harmonicSeries(pitch))
        partials.append(initialLevel, f);
}

void applySpectrum(int spectrumWidth)
{
    // With no columns there is no level to read, so the partials keep the ones they have.
    if (specCount < 1)
        return;
    for (Harmonic* p = partials.head; p != nullptr; p = p->next)
        p->amp = specAmp[clampColumn(frequencyToColumn(p->freq, spectrumWidth), specCount)];
}

// ---------------------------------------------------------------- rendering from the globals

void renderPartial(Wave1& target, float freq, float amp)
{
    // Partial takes the level before the frequency, the reverse of this function's parameters.
    renderPartialOver(target, {amp, freq}, firstColumns(pitchRatio, pitchCount), firstColumns(envAmp, envCount));
}

void renderAll(Wave1& target, const List& list)
{
    // The list is copied into contiguous entries, so the rendering works on these values and not
    // on the list's nodes.
    std::vector<Partial> snapshot;
    for (const Harmonic* p = list.head; p != nullptr; p = p->next)
        snapshot.push_back({p->amp, p->freq});
    renderPartials(target, snapshot, firstColumns(pitchRatio, pitchCount), firstColumns(envAmp, envCount),
                   {renderThreadCount});
    normalise(target);
}

void normalise(Wave1& mix)
{
    float sum = 0.0f;
    float max = 0.0f;
    // The sum and maximum come from the global partials, whichever list was rendered into the mix.
    partials.sumAndMax(sum, max);
    mix.normaliseBy(sum, max);
}

void applyTimeEnvelope(Wave1& out, const Wave1& source)
{
    out.applyTimeEnvelopeOf(firstColumns(timeEnv, timeCount), source);
}

void regenerate()
{
    // renderAll adds to its target, so without this clear the previous sound would stay in the
    // mix.
    mixWave.clear();
    renderAll(mixWave, partials);
    outWave.copyFrom(mixWave);
    applyTimeEnvelope(outWave, mixWave);
}

// ---------------------------------------------------------------- patches

Patch capturePatch(float pitch)
{
    Patch patch;
    patch.pitch = pitch;
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next)
        patch.partials.push_back({p->amp, p->freq});
    // Until createEnvelopeCurves has run, specY can be shorter than specCount; the rows it lacks
    // are stored as 0.
    for (int i = 0; i < specCount; ++i)
        patch.spectrum.push_back({i < static_cast<int>(specY.size()) ? specY[i] : 0, specAmp[i]});
    // Needs envCount to be no larger than envAmp; createEnvelopeCurves sets the two together.
    patch.envelope.assign(envAmp.begin(), envAmp.begin() + envCount);
    for (int i = 0; i < pitchCount; ++i)
        patch.pitchCurve.push_back({pitchY[i], pitchRatio[i]});
    patch.timeEnvelope.assign(timeEnv.begin(), timeEnv.begin() + timeCount);
    return patch;
}

void applyPatch(const Patch& patch)
{
    // Curve lengths stay as they are throughout, so on curves not yet created only the partials
    // arrive.
    partials.clear();
    for (const Partial& p : patch.partials)
        partials.append(p.amp, p.freq);
    fillCurve(specY, patch.spectrum, &SpectrumPoint::row);
    fillCurve(specAmp, patch.spectrum, &SpectrumPoint::level);
    const size_t envelopeLength = std::min(envAmp.size(), patch.envelope.size());
    std::copy_n(patch.envelope.begin(), envelopeLength, envAmp.begin());
    fillCurve(pitchY, patch.pitchCurve, &PitchPoint::row);
    fillCurve(pitchRatio, patch.pitchCurve, &PitchPoint::ratio);
    const size_t timeLength = std::min(timeEnv.size(), patch.timeEnvelope.size());
    std::copy_n(patch.timeEnvelope.begin(), timeLength, timeEnv.begin());
}
