/*
 * Keeps the instrument's settings within their ranges and carries them to and from the program's
 * configuration. Reading ends in held(), so a value edited by hand or out of range never reaches
 * the caller as it stands; writing stores what it is given.
 */
#include "InstrumentSettings.h"

#include <wx/config.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const levelKey = "/Instrument/LevelDb";
const char* const releaseKey = "/Instrument/ReleaseSeconds";
const char* const velocityKey = "/Instrument/KeysVelocity";

double heldTo(double value, double lowest, double highest, double fallback)
{
    // std::clamp would let a NaN through, hence the test. Infinity also becomes the fallback
    // rather than the nearer end, while a release of 9 seconds becomes 5.
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : fallback;
}

}  // namespace

InstrumentSettings InstrumentSettings::held() const
{
    const InstrumentSettings defaults;
    InstrumentSettings kept;
    kept.levelDb = heldTo(levelDb, lowestLevelDb, highestLevelDb, defaults.levelDb);
    kept.releaseSeconds = heldTo(releaseSeconds, shortestRelease, longestRelease, defaults.releaseSeconds);
    kept.keysVelocity = std::clamp(keysVelocity, 1, fullVelocity);
    return kept;
}

InstrumentSettings readInstrumentSettings(const wxConfigBase& config)
{
    // Starts from the defaults, which each read falls back on when its key is missing.
    InstrumentSettings settings;
    settings.levelDb = config.ReadDouble(levelKey, settings.levelDb);
    settings.releaseSeconds = config.ReadDouble(releaseKey, settings.releaseSeconds);
    settings.keysVelocity = static_cast<int>(config.ReadLong(velocityKey, settings.keysVelocity));
    return settings.held();
}

void writeInstrumentSettings(wxConfigBase& config, const InstrumentSettings& settings)
{
    config.Write(levelKey, settings.levelDb);
    config.Write(releaseKey, settings.releaseSeconds);
    config.Write(velocityKey, static_cast<long>(settings.keysVelocity));
    // At once, as the recent files are: the settings outlive a killed session.
    config.Flush();
}
