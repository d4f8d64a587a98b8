#pragma once

// The window's sound model: the one design it shows and edits, held in
// globals that the panels draw on and the form reads, and the sounds made
// of it. The engine's code that reads or writes these globals is all here;
// the rest of the engine works on explicit inputs (a Patch, spans of
// curves), so that the renderer, the instrument, the plugin and the sampler
// files never link this module.

#include "Curves.h"
#include "List.h"
#include "Patch.h"
#include "Wave1.h"

#include <vector>

// ---------------------------------------------------------------- the design

extern List partials;

// The control curves, one element per pixel column of the panel that edits
// each (see Curves.h for what columns and rows stand for). The counts are
// what the panels set; the vectors hold the values.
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

// The window that panels ask to redraw itself after an edit. The engine never
// looks inside it; the window layer decides what it is.
using WindowHandle = void*;
extern WindowHandle formWindow;

// ---------------------------------------------------------------- the sounds

extern Wave1 outWave;  // what the waveform panel shows and Play plays
extern Wave1 mixWave;  // the normalised mix of the partials, before the time envelope

// Threads used by renderAll; 0 means one per processor core. The result is
// the same bit for bit whatever the number.
extern int renderThreadCount;

// ---------------------------------------------------------------- the curves

// Creation, as each panel does it at its first paint: set the count and fill
// the curve with its initial value. A row curve starts at the middle row of
// the panel that creates it.
void createSpectrumCurve(int count);                         // specAmp
void createEnvelopeCurves(int count, int envelopeHeight);    // envAmp, and specY over specCount
void createPitchCurves(int count, int pitchHeight);          // pitchY, pitchRatio
void createTimeCurve(int count);                             // timeEnv

// Every curve at `width` columns, as the window's first paint leaves them.
void createAllCurves(int width, PanelHeights heights = {});

// Puts every existing curve back to its reset value, in the order
// spectrum, time, pitch, envelope. pitchRatio becomes exactly 1.
void resetCurves(int spectrumHeight, int pitchHeight);

// ---------------------------------------------------------------- the partials

// Appends the harmonic series of `pitch` below 5000 Hz (at most
// maxSeriesPartials partials) to `partials` and records `window` in
// formWindow.
void makeHarmonics(float pitch, WindowHandle window);

// Gives every partial the level of the spectrum curve at its column.
void applySpectrum(int spectrumWidth);

// ---------------------------------------------------------------- rendering from the globals

// Overwrites `target` with one partial shaped by the pitch and the spectral
// end envelope curves.
void renderPartial(Wave1& target, float freq, float amp);
// Adds every partial of the list to `target`, then normalises it. Reads the
// global curves; renderPartials (PartialRenderer.h) is the same rendering
// from explicit inputs, for a render off the window's thread.
void renderAll(Wave1& target, const List& list);
// Scales `mix` by the levels of `partials` and limits its highest sample
// to 0.9: Wave1::normaliseBy with partials.sumAndMax.
void normalise(Wave1& mix);
// `out` = `source` shaped by the time envelope curve.
void applyTimeEnvelope(Wave1& out, const Wave1& source);

// Rebuilds both sounds from the partial list and the curves.
void regenerate();

// ---------------------------------------------------------------- patches

// The current design: the partial list, every curve at its count, and pitch.
Patch capturePatch(float pitch);
// Gives the sound model the patch's partials and curves. A section longer
// than its curve fills the curve and the rest is dropped; a shorter one
// leaves the curve's later entries as they were. The pitch is the caller's.
void applyPatch(const Patch& patch);
