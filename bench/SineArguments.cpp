/*
 * Builds the sine arguments by refilling the program's shared curves and partial list, then copies
 * them out, so the summing loop reads only its own series.
 */
#include "SineArguments.h"

#include "PartialRenderer.h"
#include "SoundModel.h"

#include <cmath>

SeriesArguments seriesArguments(float pitch)
{
    const PanelHeights heights;
    createAllCurves(588, heights);
    resetCurves(heights.spectrum, heights.pitch);
    partials.clear();
    makeHarmonics(pitch, nullptr);
    SeriesArguments series{sineScaleTrack(22050, 22050, pitchRatio), {}};
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next)
        series.freqs.push_back(p->freq);
    return series;
}

double stdSinLoop(const SeriesArguments& series)
{
    double sum = 0.0;
    // Two partials over 22050 samples make 44100 double-precision sines; no partials give 0.
    for (float freq : series.freqs)
        for (double scale : series.track)
            sum += std::sin(scale * freq);
    return sum;
}
