#pragma once

// The control curves that the four panels draw and the synthesis reads:
// one element per pixel column of the panel that edits each curve.
//
// Spectral curves run over 0 to 5000 Hz (see frequencyToColumn); time curves
// split the one-second sound into as many equal segments as they have columns.
// Rows count from 0 at a panel's top edge downwards.

#include <vector>

extern std::vector<float> specAmp;    // level per spectrum column (specCount)
extern std::vector<int> specY;        // spectrum-panel row drawn per column (specCount)
extern std::vector<float> envAmp;     // level reached at the end of the sound (envCount)
extern std::vector<int> pitchY;       // pitch-panel row per time column (pitchCount)
extern std::vector<float> pitchRatio; // frequency multiplier per time column (pitchCount)
extern std::vector<float> timeEnv;    // gain per time column (timeCount)

extern int specCount;
extern int envCount;
extern int pitchCount;
extern int timeCount;

// Creation, as each panel does it at its first paint: set the count and fill
// the curve with its initial value. A row curve starts at half the height of
// the panel that creates it.
void createSpectrumCurve(int count);                         // specAmp
void createEnvelopeCurves(int count, int envelopeHeight);    // envAmp, and specY over specCount
void createPitchCurves(int count, int pitchHeight);          // pitchY, pitchRatio
void createTimeCurve(int count);                             // timeEnv

// The client heights of the four panels in the window, in pixels.
struct PanelHeights {
    int spectrum = 102;
    int wave = 101;
    int envelope = 104;
    int pitch = 100;
};

// Every curve at `width` columns, as the window's first paint leaves them.
void createAllCurves(int width, PanelHeights heights = {});

// Puts every existing curve back to its reset value, in the order
// spectrum, time, pitch, envelope. pitchRatio becomes exactly 1.
void resetCurves(int spectrumHeight, int pitchHeight);

// The column of frequency f on a curve of n columns covering 0 to 5000 Hz:
// n * f / 5000 in double precision, truncated toward zero. Not clamped.
int frequencyToColumn(float f, int n);
