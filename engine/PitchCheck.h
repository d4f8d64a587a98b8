#pragma once

// The pitch that "Create" accepts: above 0 and up to 5000 Hz, compared in
// single precision, so 5000 itself passes and a NaN does not. Anything else
// is replaced by 220 Hz with this warning.

inline constexpr float fallbackPitch = 220.0f;
inline constexpr char pitchWarning[] = "We warned you!  Now you are stuck with A220";

inline bool isPitchAccepted(float pitch)
{
    return !(pitch > 5000.0f) && pitch > 0.0f;
}
