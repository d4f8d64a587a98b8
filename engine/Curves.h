#pragma once

// What the control curves stand for, apart from any one design: the four
// panels draw them and the synthesis reads them, one element per pixel
// column of the panel that edits each curve.
//
// Spectral curves run over 0 to 5000 Hz (see frequencyToColumn); time curves
// split the one-second sound into as many equal segments as they have columns.
// Rows count from 0 at a panel's top edge downwards.

// The values a curve starts at when its panel creates it, and goes back to
// at a reset.
constexpr float initialLevel = 0.5f;  // spectrum and spectral end envelope
constexpr float initialRatio = 1.0f;  // pitch: no bend
constexpr float initialGain = 1.0f;   // time envelope: the full level

// A row curve starts at the middle row of the panel that creates it.
constexpr int middleRow(int panelHeight)
{
    return panelHeight / 2;
}

// The client heights of the four panels in the window, in pixels.
struct PanelHeights {
    int spectrum = 102;
    int wave = 101;
    int envelope = 104;
    int pitch = 100;
};

// The column of frequency f on a curve of n columns covering 0 to 5000 Hz:
// n * f / 5000 in double precision, truncated toward zero. Not clamped.
int frequencyToColumn(float f, int n);
