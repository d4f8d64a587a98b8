#pragma once

#include "SoundEnding.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A waveform buffer: `count` single-precision samples at `rate` samples per
// second, owned by the buffer. Besides its plain sample operations it carries
// the steps of the synthesis that need no design (the normalisation, the time
// envelope, the conversion for playback); rendering from the window's design
// is in SoundModel.h, rendering from explicit inputs in PartialRenderer.h.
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
    // Scales the mix by the partials' levels, given as their sum and their
    // largest (levelTotals in Partial.h), and limits the highest sample to
    // 0.9: a render of a snapshot is scaled by the snapshot's levels, not by
    // whatever the live list holds meanwhile.
    MixScale normaliseBy(float sum, float max);
    // This buffer = source shaped by a time envelope, one gain per column;
    // with no column the buffer is left as it is. Held, the last column's
    // gain holds to the end instead of fading to silence.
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
