#pragma once

// Sound > Instrument Settings: how the window's live instrument plays, kept
// with the program's settings from one run to the next. The level scales
// everything the instrument plays (gliding, so a change never clicks), the
// release is how long a let-go note fades out (Export Instrument writes it
// into the sampler files too), and the keys' velocity is how hard the
// computer keys and the piano strip strike.

#include "OutputLevel.h"
#include "VelocityLaw.h"
#include "VoiceEngine.h"

class wxConfigBase;

struct InstrumentSettings {
    static constexpr double shortestRelease = 0.001;
    static constexpr double longestRelease = 5.0;

    double levelDb = 0.0;
    double releaseSeconds = VoiceEngine::defaultReleaseSeconds;
    int keysVelocity = chordVelocity;

    // Each setting within its range; one that is not a number is its default.
    InstrumentSettings held() const;
    float outputGain() const { return gainOfDecibels(static_cast<float>(levelDb)); }
    bool operator==(const InstrumentSettings&) const = default;
};

// The settings kept in `config`, each held to its range; the defaults where
// none are kept.
InstrumentSettings readInstrumentSettings(const wxConfigBase& config);
void writeInstrumentSettings(wxConfigBase& config, const InstrumentSettings& settings);
