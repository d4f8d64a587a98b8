/*
 * Renders each partial of a list into one reused scratch buffer, adds it to the target and
 * normalises the finished sum. The scratch needs no clearing between partials, because the column
 * loop and the tail loop together write every sample. Pitch, end level and column counts come from
 * the shared curves, which must not be empty: the pitch column count is a divisor.
 */
#pragma once

// The synthesis written out the plain way, one sample after another, with a
// scratch buffer per partial and no shortcuts. The engine computes the same
// thing with shared tracks and several threads; both must agree to the bit.

#include "SoundModel.h"

#include <cmath>

inline void referenceRenderPartial(Wave1& wave, float freq, float amp)
{
    const int N = wave.count, P = pitchCount, E = envCount;
    const int n = N / P, s = n * P;
    const float dt = static_cast<float>(1.0 / wave.rate);
    int c = frequencyToColumn(freq, E);
    c = c < 0 ? 0 : (c >= E ? E - 1 : c);
    const float g0 = static_cast<float>(Wave1::levelToGain(amp));
    const float g1 = static_cast<float>(Wave1::levelToGain(envAmp[c]));

    float t = 0.0f, ratio = 0.0f, previous = pitchRatio[0], lastGain = 0.0f;
    for (int i = 0; i < P; ++i)
        for (int j = 0; j < n; ++j) {
            const int k = n * i + j;
            const float w = static_cast<float>(static_cast<double>(t) * 6.28318);
            if (i == P - 1)
                ratio = pitchRatio[P - 1];
            else
                ratio = static_cast<float>(Wave1::lerp(n * i, pitchRatio[i], n * (i + 1), pitchRatio[i + 1], k) * 0.0003 +
                                           static_cast<double>(previous) * 0.9997);
            const double gain = Wave1::lerp(0, g0, N - 1, g1, k);
            lastGain = static_cast<float>(gain);
            wave.data[k] = static_cast<float>(std::sin(static_cast<double>(ratio) * w * freq) * gain);
            // Time is summed in float step by step, so its rounding error builds up; k * dt would
            // give other bits.
            t = t + dt;
            previous = ratio;
        }
    for (int k = s; k < N; ++k) {
        const float w = static_cast<float>(static_cast<double>(t) * 6.28318);
        // The fade reaches 0 at N, one past the buffer. With N = 22050 and s = 21756, the last
        // sample keeps 1/295 of lastGain.
        const double gain = Wave1::lerp(s - 1, lastGain, N, 0.0f, k);
        wave.data[k] = static_cast<float>(std::sin(static_cast<double>(ratio) * w * freq) * gain);
        t = t + dt;
    }
}

inline void referenceRenderAll(Wave1& wave, const List& list)
{
    Wave1 scratch(wave.count, wave.rate);
    for (const Harmonic* p = list.head; p != nullptr; p = p->next) {
        referenceRenderPartial(scratch, p->freq, p->amp);
        wave.add(scratch);
    }
    normalise(wave);
}
