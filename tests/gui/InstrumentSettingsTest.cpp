// Sound > Instrument Settings as the program's settings keep them: read
// back as written, each held to its range, the defaults where none are kept.

#include "InstrumentSettings.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cmath>
#include <limits>

namespace {

// Parses settings from text in memory, so no test here touches a settings file on disk.
wxFileConfig configOf(const char* text)
{
    wxStringInputStream stream(wxString::FromUTF8(text));
    // The constructor reads the whole stream, so the config returned no longer needs the local
    // stream.
    return wxFileConfig(stream);
}

}  // namespace

TEST(InstrumentSettings, WrittenSettingsReadBackAndEachIsHeldToItsRange)
{
    wxFileConfig none = configOf("");
    const InstrumentSettings defaults = readInstrumentSettings(none);
    EXPECT_EQ(defaults.levelDb, 0.0);
    EXPECT_EQ(defaults.releaseSeconds, 0.030);
    EXPECT_EQ(defaults.keysVelocity, chordVelocity);
    EXPECT_EQ(defaults.outputGain(), 1.0f);

    wxFileConfig kept = configOf("");
    writeInstrumentSettings(kept, {-7.5, 2.25, 90});
    EXPECT_EQ(readInstrumentSettings(kept), (InstrumentSettings{-7.5, 2.25, 90}));
    // Decibels of amplitude: -7.5 dB is 10^(-0.375), a gain of about 0.42.
    EXPECT_NEAR(readInstrumentSettings(kept).outputGain(), std::pow(10.0, -7.5 / 20.0), 1e-6);

    struct Case {
        const char* text;
        InstrumentSettings read;
    };
    // In turn: values above each range stop at its top, values below at its bottom, and text that
    // is no number, or is empty, gives the default.
    const Case cases[] = {
        {"[Instrument]\nLevelDb=40\nReleaseSeconds=9\nKeysVelocity=300\n", {12.0, 5.0, 127}},
        {"[Instrument]\nLevelDb=-100\nReleaseSeconds=0\nKeysVelocity=0\n", {-60.0, 0.001, 1}},
        {"[Instrument]\nLevelDb=loud\nReleaseSeconds=\nKeysVelocity=x\n", defaults},
    };
    for (const Case& c : cases) {
        wxFileConfig config = configOf(c.text);
        EXPECT_EQ(readInstrumentSettings(config), c.read) << c.text;
    }
    // NaN compares false with any bound, so a plain clamp could let it through. The 44 has to
    // equal chordVelocity for the whole struct to match the defaults.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((InstrumentSettings{nan, nan, 44}.held()), defaults);
}
