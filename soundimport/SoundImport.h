#pragma once

// Import Sound: a recording made into the design whose render sounds as
// close to it as a design can. The second from the sound's onset (or a
// given time) is analysed: its pitch curve from its frames' log-frequency
// spectra, its partials from the peaks of its averaged spectrum on the
// engine's own time axis, each partial's amplitude demodulated with the
// engine's phase, and one time envelope times a line per partial fitted to
// them, then refined against the match's own measure. The design's fundamental is the sound's pitch, so the imported
// sound plays in tune from the keys; a sound with no harmonic series takes
// its strongest partial's frequency instead.

#include "MatchMeasure.h"
#include "Patch.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

class RenderProgress;

constexpr int defaultImportPartials = 100;
constexpr int mostImportPartials = 400;
// Above this SC the design is told to fall short of the sound.
constexpr double poorMatch = 0.3;

struct ImportSettings {
    std::optional<double> fromSeconds;  // else from the onset
    int maxPartials = defaultImportPartials;
};

struct ImportedSound {
    Patch design;
    SoundMatch match;
    double startSeconds = 0.0;  // where in the file the second began
    bool pitched = false;       // the partials form a harmonic series
    double shareAbove5k = 0.0;  // of the sound's energy, which no design holds
    double shareInPartials = 1.0;  // of its energy below 5 kHz, clear of its spectrum's floor
    // Why the design falls short, when SC is above poorMatch; else empty.
    std::string shortfall;
};

// One second at the design's rate (fewer samples are padded with silence).
// Nothing when cancelled through `progress`, which advances as it goes.
// Throws SoundImportError when the second holds no partial a design can hold.
std::optional<ImportedSound> analyseSound(std::span<const float> second, int maxPartials,
                                          RenderProgress* progress = nullptr);

// The file read (SoundClip.h) and analysed. Throws SoundImportError.
std::optional<ImportedSound> importSound(const std::filesystem::path& path, const ImportSettings& settings,
                                         RenderProgress* progress = nullptr);

// "Imported piano.wav: 34 partials, match 87 %"
std::string importSummary(const std::string& fileName, const ImportedSound& imported);
// "a design cannot hold all of this sound: its pitch glides further than the
// pitch curve reaches"; empty when the match is good.
std::string shortfallWarning(const ImportedSound& imported);

// The design's own sound: its mix shaped by its time envelope.
std::vector<float> renderImported(const Patch& design);
