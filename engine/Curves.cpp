#include "Curves.h"

#include "Numeric.h"

void createSpectrumCurve(int count)
{
    specCount = count > 0 ? count : 0;
    specAmp.assign(specCount, 0.5f);
}

void createEnvelopeCurves(int count, int envelopeHeight)
{
    envCount = count > 0 ? count : 0;
    envAmp.assign(envCount, 0.5f);
    // specY belongs to the spectrum axis but is created here, at the
    // spectrum panel's width, and starts at this panel's centre row.
    specY.assign(specCount, envelopeHeight / 2);
}

void createPitchCurves(int count, int pitchHeight)
{
    pitchCount = count > 0 ? count : 0;
    pitchY.assign(pitchCount, pitchHeight / 2);
    pitchRatio.assign(pitchCount, 1.0f);
}

void createTimeCurve(int count)
{
    timeCount = count > 0 ? count : 0;
    timeEnv.assign(timeCount, 1.0f);
}

void createAllCurves(int width, PanelHeights heights)
{
    createSpectrumCurve(width);
    createTimeCurve(width);
    createEnvelopeCurves(width, heights.envelope);
    createPitchCurves(width, heights.pitch);
}

void resetCurves(int spectrumHeight, int pitchHeight)
{
    for (int i = 0; i < specCount; ++i) {
        specAmp[i] = 0.5f;
        specY[i] = spectrumHeight / 2;
    }
    for (int i = 0; i < timeCount; ++i)
        timeEnv[i] = 1.0f;
    // Written directly: converting the centre row would not give exactly 1.
    for (int i = 0; i < pitchCount; ++i) {
        pitchRatio[i] = 1.0f;
        pitchY[i] = pitchHeight / 2;
    }
    for (int i = 0; i < envCount; ++i)
        envAmp[i] = 0.5f;
}

int frequencyToColumn(float f, int n)
{
    return truncateToInt(static_cast<double>(n) * static_cast<double>(f) / 5000.0);
}
