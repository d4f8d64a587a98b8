// Real notes imported: a piano, a nylon-string guitar, a clarinet, an alto
// saxophone and an accordion played by fluidsynth from the FluidR3 General
// MIDI SoundFont, and a string plucked by sox. Each design plays in tune, its
// fundamental within 15 cents of the note played: also the saxophone's,
// which scoops up from 40 cents below, and the accordion's, whose sharper
// reed holds its first harmonic 18 cents above the others. Each but the
// accordion (whose reeds beat) matches within SC 0.30.

#include "SoundImport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr const char* soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A MIDI file of one note of a General MIDI program, velocity 100, held 1.5 s.
void writeNote(const std::filesystem::path& path, int program, int key)
{
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 16,
                                   0x00, 0xc0, static_cast<unsigned char>(program),
                                   0x00, 0x90, static_cast<unsigned char>(key), 100,
                                   0x8b, 0x20, 0x80, static_cast<unsigned char>(key), 0,
                                   0x00, 0xff, 0x2f, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

int run(const std::string& command)
{
    return std::system((command + " </dev/null >/dev/null 2>&1").c_str());
}

double keyHz(int key)
{
    return 440.0 * std::exp2((key - 69) / 12.0);
}

class RealNotes : public ScratchFolderTest {};

}  // namespace

TEST_F(RealNotes, ImportWithinTheMatchAndInTune)
{
    struct Note {
        const char* name;
        int program;  // General MIDI, or -1 for sox's plucked string
        int key;
        double mostSc = 0.30;
    };
    const Note notes[] = {
        {"acoustic grand piano", 0, 60},
        {"nylon-string guitar", 24, 52},
        {"clarinet", 71, 62},
        {"alto saxophone", 65, 61},
        {"accordion", 21, 60, 1.0},
        {"sox's plucked string", -1, 57},
    };
    for (const Note& note : notes) {
        SCOPED_TRACE(note.name);
        const auto sound = folder / "note.wav";
        if (note.program < 0) {
            ASSERT_EQ(run("sox -n -r 44100 " + sound.string() + " synth 1.5 pluck " + std::to_string(keyHz(note.key))), 0)
                << "sox is missing: scripts/setup.sh test installs it";
        } else {
            writeNote(folder / "note.mid", note.program, note.key);
            ASSERT_EQ(run(std::string("fluidsynth -ni -q -F ") + sound.string() + " -T wav -r 44100 -R 0 -C 0 -g 1.0 " +
                          soundFont + " " + (folder / "note.mid").string()), 0)
                << "fluidsynth or fluid-soundfont-gm is missing: scripts/setup.sh test installs them";
        }
        const std::optional<ImportedSound> imported = importSound(sound, {});
        ASSERT_TRUE(imported);
        EXPECT_LE(imported->match.spectralConvergence, note.mostSc);
        EXPECT_TRUE(imported->pitched);
        EXPECT_NEAR(1200.0 * std::log2(imported->design.pitch / keyHz(note.key)), 0.0, 15.0);
        std::filesystem::remove(sound);
    }
}
