// What both instrument formats share: the type by the extension, equal
// bytes for equal designs, and a cancel that writes nothing.

#include "SamplerTestSupport.h"

#include "InstrumentFile.h"
#include "InstrumentProgress.h"
#include "SamplerInstrument.h"

#include <thread>

using InstrumentFileTest = ScratchFolderTest;

// A table of typed names with the type chosen beside them. The path expected back tells whether
// the name was kept, completed or refused.
TEST(InstrumentFileType, TheExtensionDecidesAndANameWithoutOneGetsTheChosenTypes)
{
    struct Case {
        const char* typed;
        InstrumentFormat chosen;
        const char* path;  // "" when refused
        InstrumentFormat format;
    };
    // A typed extension beats the chosen type: "a.sf2" with sfz chosen still gives a SoundFont.
    // Case does not matter for the type, yet the spelling is kept, as "a.SFZ" shows. The dot in
    // "dir.v2/a" belongs to the folder, so the name counts as bare and gets ".sf2". "a." ends in a
    // dot with nothing after it and is refused, not completed.
    const Case cases[] = {
        {"a.sf2", InstrumentFormat::sfz, "a.sf2", InstrumentFormat::soundFont2},
        {"a.SFZ", InstrumentFormat::soundFont2, "a.SFZ", InstrumentFormat::sfz},
        {"a", InstrumentFormat::sfz, "a.sfz", InstrumentFormat::sfz},
        {"dir.v2/a", InstrumentFormat::soundFont2, "dir.v2/a.sf2", InstrumentFormat::soundFont2},
        {"a.wav", InstrumentFormat::sfz, "", InstrumentFormat::sfz},
        {"a.", InstrumentFormat::sfz, "", InstrumentFormat::sfz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (*c.path == '\0') {
            EXPECT_THROW(chooseInstrumentFile(c.typed, c.chosen), InstrumentFileTypeError);
            continue;
        }
        const InstrumentFileChoice choice = chooseInstrumentFile(c.typed, c.chosen);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.format, c.format);
    }
    // There is no chosen type to fall back on here, so the bare name that chooseInstrumentFile
    // completes must throw. The try block is there to read the message, which EXPECT_THROW would
    // not show.
    try {
        instrumentFormatOf("song");
        ADD_FAILURE() << "a name without an extension names no type";
    } catch (const InstrumentFileTypeError& error) {
        EXPECT_STREQ(error.what(), "Cannot write \"song\": a name without an extension is no instrument file type "
                                   "known here (.sf2, .sfz)");
    }
}

TEST_F(InstrumentFileTest, EqualDesignsGiveEqualBytesInBothFormats)
{
    for (const char* extension : {"sf2", "sfz"}) {
        SCOPED_TRACE(extension);
        // Both files have the same name in different folders, because an SFZ map holds the name of
        // its sample folder, which follows the map's: two names would give two different maps.
        const fs::path first = folder / (std::string("first.") + extension);
        const fs::path second = folder / "again" / (std::string("first.") + extension);
        fs::create_directories(second.parent_path());
        for (const fs::path& path : {first, second}) {
            // Rendered anew for each path, so the comparison covers the render as well as the
            // writer.
            const std::optional<SamplerInstrument> instrument = renderInstrument(bellDesign(), "bell", {57, 60}, 1);
            ASSERT_TRUE(writeInstrumentFile(path, *instrument, instrumentFormatOf(path)));
        }
        EXPECT_TRUE(fileBytes(first) == fileBytes(second));
        // An SFZ map only points at its sounds, so equal maps say nothing about the samples; the
        // WAVs are compared one by one.
        if (std::string(extension) == "sfz") {
            ASSERT_EQ(namesIn(folder / "first"), namesIn(second.parent_path() / "first"));
            for (const std::string& wav : namesIn(folder / "first"))
                EXPECT_TRUE(fileBytes(folder / "first" / wav) == fileBytes(second.parent_path() / "first" / wav)) << wav;
        }
    }
}

TEST_F(InstrumentFileTest, ACancelledExportWritesNothingAndKeepsTheOldFile)
{
    const std::optional<SamplerInstrument> instrument = renderInstrument(toneDesign(), "tone", {60, 62}, 1);
    for (const char* name : {"old.sf2", "old.sfz"}) {
        SCOPED_TRACE(name);
        // The temporary stream closes at the end of the statement, so the old bytes are on disk
        // before the export starts.
        std::ofstream(folder / name) << "an earlier file";
        InstrumentProgress progress;
        progress.cancel();
        // A cancel comes back as false, not as an exception.
        EXPECT_FALSE(writeInstrumentFile(folder / name, *instrument, instrumentFormatOf(name), &progress));
        EXPECT_EQ(fileBytes(folder / name), "an earlier file");
    }
    // namesIn lists hidden names and folders too, so a sample folder "old" or a staging folder
    // left behind would show here.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"old.sf2", "old.sfz"}));
}

TEST(InstrumentRender, ProgressCoversEveryNoteAndACancelStopsTheRenderSoon)
{
    InstrumentProgress progress;
    ASSERT_TRUE(renderInstrument(toneDesign(), "tone", {60, 63}, 1, &progress));
    EXPECT_EQ(progress.fraction(), 1.0);

    // A cluster of 3000 partials near 220 Hz, every one kept at every note:
    // the whole range takes many seconds. Cancelled while it renders.
    Patch slow = seriesPatch(220.0f);
    // seriesPatch gives the curves; only its partials are replaced, by a cluster from 220 Hz up to
    // about 229 Hz (220 + 0.003 * 2999).
    slow.partials.clear();
    for (int i = 0; i < 3000; ++i)
        slow.partials.push_back({0.5f, 220.0f + 0.003f * static_cast<float>(i)});
    InstrumentProgress cancelled;
    // The cancel waits until the fraction leaves zero, so it lands while notes are being rendered
    // and not before the start. The render must therefore report progress, or this loop would not
    // end.
    std::thread canceller([&] {
        while (cancelled.fraction() == 0.0)
            std::this_thread::yield();
        cancelled.cancel();
    });
    EXPECT_FALSE(renderInstrument(slow, "slow", {24, 96}, 1, &cancelled));
    // Joined before the thread object goes out of scope, since destroying a joinable std::thread
    // ends the program.
    canceller.join();
    EXPECT_LT(cancelled.fraction(), 0.5) << "given up long before the end";
}
