#pragma once

#include "SoundEnding.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class List;

// A waveform buffer: `count` single-precision samples at `rate` samples per
// second, owned by the buffer. Besides its plain sample operations it carries
// the synthesis: rendering a partial, mixing the partial list, the time
// envelope and the conversion for playback.
class Wave1 {
public:
    Wave1() = default;
    Wave1(int count, int rate);   // count samples of 0.0
    virtual ~Wave1() = default;
    Wave1(const Wave1&) = delete;
    Wave1& operator=(const Wave1&) = delete;
    Wave1(Wave1&&) = default;
    Wave1& operator=(Wave1&&) = default;

    void clear();
    int getCount() const { return count; }
    // Adds other sample by sample; does nothing unless count and rate match.
    void add(const Wave1& other);
    // Takes other's count and samples; keeps this buffer's rate.
    Wave1& copyFrom(const Wave1& other);
    // copyFrom, with other's count written to the debug trace.
    void copyFromTraced(const Wave1& other);
    // New count and rate; the new samples are not cleared.
    void resize(int count, int rate);
    // Samples start..start+n-1 = other's times a gain ramp from a toward b.
    void applyRamp(float a, float b, int n, int start, const Wave1& other);

    // The value at x of the line through (x0, y0) and (x1, y1). The slope is
    // rounded to single precision first; the result is not rounded.
    static double lerp(int x0, float y0, int x1, float y1, int x);
    // 0.02 * 10^(3 * level): 60 dB over the levels 0 to 1; level 0 is silence.
    static double levelToGain(float level);

    // Overwrites the buffer with one partial shaped by the pitch and the
    // spectral end envelope curves.
    void renderPartial(float freq, float amp);
    // Adds every partial of the list to the buffer, then normalises it. Reads
    // the global curves; renderPartials (PartialRenderer.h) is the same
    // rendering from explicit inputs, for a render off the window's thread.
    void renderAll(const List& list);
    // Scales by the levels of the global `partials` and limits the highest
    // sample to 0.9: normaliseBy with partials.sumAndMax.
    void normalise();
    // How a mix was normalised: each sample divided by the levels' sum and
    // multiplied by their largest, then, when the highest sample passed 0.9,
    // scaled by `limit`. apply() does the same to a sample rendered apart.
    struct MixScale {
        float sum = 0.0f;
        float max = 0.0f;
        bool limited = false;
        float limit = 1.0f;
        float apply(float sample) const;
    };
    // normalise with the levels' sum and max given, so that a render of a
    // snapshot (see levelTotals in Partial.h) is scaled by the snapshot's
    // levels, not by whatever the live list holds meanwhile.
    MixScale normaliseBy(float sum, float max);
    // This buffer = source shaped by the time envelope curve.
    void applyTimeEnvelope(const Wave1& source);
    // The same with the envelope given, one gain per column; with no column
    // the buffer is left as it is. Held, the last column's gain holds to the
    // end instead of fading to silence.
    void applyTimeEnvelopeOf(std::span<const float> envelope, const Wave1& source,
                             SoundEnding ending = SoundEnding::fade);

    // Plays the buffer on the default output device and returns when it has
    // been heard. Defined by the audio module, so that the engine itself
    // needs no sound device.
    void play(int peak);
    // What play sends to the device: each sample times the limited peak,
    // truncated toward zero and held within -32768..32767 (Pcm.cpp).
    std::vector<std::int16_t> toPcm16(int peak) const;
    // The same for 24-bit sound files: times 8388607, truncated, held
    // within -8388608..8388607.
    std::vector<std::int32_t> toPcm24() const;
    // A peak outside the 16-bit range becomes 32767.
    static int limitPeak(int peak);

    int count = 0;
    int rate = 0;
    std::unique_ptr<float[]> data;
};

extern Wave1 outWave;  // what the waveform panel shows and Play plays
extern Wave1 mixWave;  // the normalised mix of the partials, before the time envelope

// Rebuilds both sounds from the partial list and the curves.
void regenerate();

// Threads used by renderAll; 0 means one per processor core. The result is
// the same bit for bit whatever the number.
extern int renderThreadCount;
