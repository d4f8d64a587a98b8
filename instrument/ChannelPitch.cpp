#include "ChannelPitch.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int modWheel = 1;
constexpr int dataEntry = 6;
constexpr int dataEntryFine = 38;
constexpr int registeredFine = 100;
constexpr int registeredCoarse = 101;
constexpr int resetControllers = 121;
// A glide that comes this close has landed: a hundredth of a cent, far
// below what an ear tells apart, about 75 ms after the wheel stops.
constexpr double landedCents = 0.01;

// One step of a glide: the remaining way shrinks by `step` of itself, and
// lands on the target once it is close enough.
void glide(double& value, double target, double step)
{
    value += (target - value) * step;
    if (std::fabs(target - value) < landedCents)
        value = target;
}

}  // namespace

ChannelPitch::ChannelPitch(int rate)
    : glideStep(1.0 - std::exp(-1.0 / (glideSeconds * rate))), phaseStep(vibratoHz / rate)
{
}

void ChannelPitch::pitchBend(int value)
{
    wheel = (value - 8192) / 8192.0;
    bendTarget = wheel * rangeCents;
}

void ChannelPitch::controller(int number, int value)
{
    switch (number) {
    case modWheel: depthTarget = value / 127.0 * largestVibratoCents; break;
    case registeredCoarse: rpnMsb = value; break;
    case registeredFine: rpnLsb = value; break;
    case dataEntry:
    case dataEntryFine:
        if (rpnMsb != 0 || rpnLsb != 0)  // only RPN 0, pitch bend sensitivity
            break;
        (number == dataEntry ? rangeSemitones : rangeExtraCents) = value;
        rangeCents = rangeSemitones * 100.0 + rangeExtraCents;
        bendTarget = wheel * rangeCents;
        break;
    case resetControllers: reset(); break;
    default: break;
    }
}

void ChannelPitch::reset()
{
    wheel = 0.0;
    bendTarget = 0.0;
    depthTarget = 0.0;
    rpnMsb = rpnLsb = 127;
}

bool ChannelPitch::isStraight() const
{
    return bend == 0.0 && bendTarget == 0.0 && depth == 0.0 && depthTarget == 0.0;
}

void ChannelPitch::speeds(double* out, int n)
{
    for (int i = 0; i < n; ++i) {
        glide(bend, bendTarget, glideStep);
        glide(depth, depthTarget, glideStep);
        phase += phaseStep;
        phase -= std::floor(phase);
        const double cents = bend + depth * std::sin(2.0 * std::numbers::pi * phase);
        out[i] = std::exp2(cents / 1200.0);
    }
}
