// The sound model's global state, defined in one place so that it is
// constructed in this order (partials, outWave, mixWave) and destroyed in
// the reverse one.
#include "Curves.h"
#include "List.h"
#include "Wave1.h"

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
Wave1 outWave(22050, 22050);
Wave1 mixWave(22050, 22050);

void regenerate()
{
    mixWave.clear();
    mixWave.renderAll(partials);
    outWave.copyFrom(mixWave);
    outWave.applyTimeEnvelope(mixWave);
}
