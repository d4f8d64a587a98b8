// File > Export Instrument in the window: its dialog, the file dialog, and
// the export of the design as it stands, off the window's thread.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "FD.h"
#include "InstrumentExportDialog.h"
#include "MainFrm.h"
#include "NoteRender.h"
#include "Patch.h"
#include "SamplerTestSupport.h"
#include "SfzWriter.h"
#include "SoundModel.h"
#include "VelocityLaw.h"
#include "WindowInstrument.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

// The 16-bit samples of a WAV that libsndfile wrote: after its 44-byte header.
bool holdsSamples(const std::string& wav, const std::vector<std::int16_t>& samples)
{
    return wav.size() == 44 + 2 * samples.size() && std::memcmp(wav.data() + 44, samples.data(), 2 * samples.size()) == 0;
}

// The dialog answered as a user would: the type picked, the design's own
// rate (22,050 Hz, the last offered), the keys typed, the step picked, then
// Export pressed; settings it refuses keep it open, and
// the user then cancels.
struct DialogShown {
    wxString summary;
};

std::function<int(wxDialog&)> answerWith(int type, const char* lowest, const char* highest, int step,
                                         DialogShown* shown = nullptr)
{
    return [=](wxDialog& dialog) {
        auto* settings = dynamic_cast<InstrumentExportDialog*>(&dialog);
        if (settings == nullptr) {
            ADD_FAILURE() << "not the Export Instrument dialog: " << dialog.GetTitle();
            return static_cast<int>(wxID_CANCEL);
        }
        settings->typeChoice()->SetSelection(type);
        settings->rateChoice()->SetSelection(static_cast<int>(std::size(instrumentRates)) - 1);
        settings->lowestKeyBox()->SetValue(lowest);
        settings->highestKeyBox()->SetValue(highest);
        settings->stepChoice()->SetSelection(step - 1);
        wxCommandEvent picked(wxEVT_CHOICE, settings->stepChoice()->GetId());
        picked.SetEventObject(settings->stepChoice());
        settings->stepChoice()->ProcessWindowEvent(picked);
        if (shown != nullptr)
            shown->summary = settings->summaryLine()->GetLabel();
        return static_cast<int>(settings->Validate() ? wxID_OK : wxID_CANCEL);
    };
}

fs::path freshFolder(const char* name)
{
    const fs::path folder = scratchFile(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

bool waitForTheExport(CTonalis1View* view)
{
    return waitUntil([&] { return !view->isExportingInstrument(); }, 20000);
}

class ExportInstrument : public testing::Test {
protected:
    void SetUp() override
    {
        startAfresh();
        createSound("220");
    }
    void TearDown() override { dialogs().clear(); }

    CTonalis1View* view = formView();
};

}  // namespace

TEST_F(ExportInstrument, TheDesignAsItStandsBecomesAnSfzOrASoundFont)
{
    const Patch created = capturePatch(view->pitch);
    // A stroke after Create: the export must hold it.
    stroke(view->spectrumPanel, {{0, 0}, {294, 0}});
    const Patch design = capturePatch(view->pitch);
    ASSERT_NE(noteAsPlayed(design, 48), noteAsPlayed(created, 48));

    const fs::path folder = freshFolder("instrument");
    DialogShown shown;
    dialogs().otherDialog = answerWith(1, "C3", "C4", 2, &shown);
    dialogs().filePaths = {wxString((folder / "pad").string())};  // the type's extension is added
    runCommand(ID_FILE_EXPORT_INSTRUMENT);
    ASSERT_TRUE(waitForTheExport(view));
    EXPECT_EQ(shown.summary, "7 notes, one second each");
    EXPECT_EQ(dialogs().titles.back(), "Export Instrument");
    EXPECT_EQ(dialogs().fileWildcards.back(), "SFZ instrument with WAV samples (*.sfz)|*.sfz");
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().messages[0];
    ASSERT_TRUE(fs::is_regular_file(folder / "pad.sfz"));
    for (int root = 48; root <= 60; root += 2) {
        const std::string wav = fileBytes(folder / "pad" / sfzSampleFileName(root));
        EXPECT_TRUE(holdsSamples(wav, noteAsPlayed(design, root))) << root;
    }
    EXPECT_EQ(mainFrame()->GetTitle(), "*Untitled - Tonalis1") << "an export is no save";

    // A SoundFont of one key, named after the file as the design has none:
    // as at start, the document is called "Untitled" without a file.
    view->GetDocument()->SetFilename("Untitled");
    dialogs().otherDialog = answerWith(0, "48", "C3", 1);
    dialogs().filePaths = {wxString((folder / "pad.sf2").string())};
    runCommand(ID_FILE_EXPORT_INSTRUMENT);
    ASSERT_TRUE(waitForTheExport(view));
    const std::string font = fileBytes(folder / "pad.sf2");
    EXPECT_EQ(font.substr(8, 4), "sfbk");
    EXPECT_NE(font.find(std::string("pad C3\0", 7)), std::string::npos);
    const std::vector<std::int16_t> c3 = noteAsPlayed(design, 48);
    EXPECT_NE(font.find(std::string(reinterpret_cast<const char*>(c3.data()), 2 * c3.size())), std::string::npos);
    EXPECT_FALSE(mainFrame()->GetStatusBar()->GetStatusText(0).Contains("Exporting"));
}

TEST_F(ExportInstrument, EscGivesUpALongExportAndWritesNothing)
{
    // 3000 partials near 220 Hz, every one kept at every note: seconds per note.
    for (int i = 0; i < 3000; ++i)
        partials.append(0.5f, 220.0f + 0.003f * static_cast<float>(i));
    const fs::path folder = freshFolder("instrument-cancelled");
    dialogs().otherDialog = answerWith(0, "C1", "C7", 1);
    dialogs().filePaths = {wxString((folder / "big.sf2").string())};
    runCommand(ID_FILE_EXPORT_INSTRUMENT);
    ASSERT_TRUE(view->isExportingInstrument());
    EXPECT_TRUE(waitUntil([] { return mainFrame()->GetStatusBar()->GetStatusText(0).Contains("Exporting instrument "); }, 2000));
    wxMenuBar* menus = mainFrame()->GetMenuBar();
    menus->GetMenu(0)->UpdateUI(mainFrame());
    EXPECT_FALSE(menus->IsEnabled(ID_FILE_EXPORT_INSTRUMENT)) << "one export at a time";

    runCommand(ID_SOUND_STOP);
    EXPECT_FALSE(view->isExportingInstrument());
    EXPECT_TRUE(fs::is_empty(folder)) << "not even a temporary file";
    EXPECT_FALSE(mainFrame()->GetStatusBar()->GetStatusText(0).Contains("Exporting"));
    menus->GetMenu(0)->UpdateUI(mainFrame());
    EXPECT_TRUE(menus->IsEnabled(ID_FILE_EXPORT_INSTRUMENT));
}

TEST_F(ExportInstrument, KeysThatMakeNoRangeSayWhyAndNothingIsAsked)
{
    struct Case {
        const char* lowest;
        const char* highest;
        const char* message;
    };
    const Case cases[] = {
        {"H3", "C4", "\u201cH3\u201d is not a key: type a name such as C3 or F#4, or a note number from 0 to 127."},
        {"C3", "128", "\u201c128\u201d is not a key: type a name such as C3 or F#4, or a note number from 0 to 127."},
        {"C5", "C3", "The lowest key lies above the highest: give the lower one first."},
    };
    for (const Case& c : cases) {
        dialogs().clear();
        dialogs().otherDialog = answerWith(0, c.lowest, c.highest, 1);
        runCommand(ID_FILE_EXPORT_INSTRUMENT);  // no file dialog follows
        ASSERT_EQ(dialogs().messages.size(), 1u) << c.lowest;
        EXPECT_EQ(dialogs().messages[0], wxString::FromUTF8(c.message));
        EXPECT_FALSE(view->isExportingInstrument());
    }
}

// What the dialog offers first: every MIDI key at 44,100 Hz, the other
// rates beside it; what is chosen is what is written, with the release of
// Instrument Settings, and the status bar says what was written.
TEST_F(ExportInstrument, EveryKeyAtTheRateChosenWithTheReleaseSetAndTheStatusBarSaysWhatWasWritten)
{
    const InstrumentExportDialog offered(mainFrame(), InstrumentExportSettings{});
    EXPECT_EQ(offered.lowestKeyBox()->GetValue(), "C-1");
    EXPECT_EQ(offered.highestKeyBox()->GetValue(), "G9");
    EXPECT_EQ(offered.rateChoice()->GetStringSelection(), "44,100 Hz");
    std::vector<wxString> rates;
    for (const wxString& rate : offered.rateChoice()->GetStrings())
        rates.push_back(rate);
    EXPECT_EQ(rates, (std::vector<wxString>{"44,100 Hz", "48,000 Hz", "96,000 Hz", "22,050 Hz (the design's own)"}));
    EXPECT_EQ(offered.summaryLine()->GetLabel(), "128 notes, one second each");

    view->liveInstrument().keepSettings({0.0, 0.5, chordVelocity});
    const Patch design = capturePatch(view->pitch);
    const fs::path folder = freshFolder("instrument-rate");
    dialogs().otherDialog = [](wxDialog& dialog) {
        auto* settings = dynamic_cast<InstrumentExportDialog*>(&dialog);
        settings->typeChoice()->SetSelection(1);
        settings->rateChoice()->SetSelection(1);  // 48,000 Hz
        settings->lowestKeyBox()->SetValue("A3");
        settings->highestKeyBox()->SetValue("C4");
        return static_cast<int>(settings->Validate() ? wxID_OK : wxID_CANCEL);
    };
    dialogs().filePaths = {wxString((folder / "pad.sfz").string())};
    runCommand(ID_FILE_EXPORT_INSTRUMENT);
    ASSERT_TRUE(waitForTheExport(view));
    view->liveInstrument().keepSettings({});
    // The mouse leaves the panel it was over: the status bar's first pane
    // has nothing else to show.
    sendMouse(view->spectrumPanel, wxEVT_LEAVE_WINDOW, -1, -1, false);
    for (int root = 57; root <= 60; ++root) {
        const std::string wav = fileBytes(folder / "pad" / sfzSampleFileName(root));
        EXPECT_TRUE(holdsSamples(wav, notePlayed(design, root, 48000, 0.5).samples)) << root;
    }
    const std::string map = fileBytes(folder / "pad.sfz");
    EXPECT_NE(map.find("ampeg_release=0.5 "), std::string::npos) << map;
    std::uintmax_t bytes = fs::file_size(folder / "pad.sfz");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "pad"))
        bytes += entry.file_size();
    EXPECT_EQ(mainFrame()->GetStatusBar()->GetStatusText(0),
              wxString::Format("Exported pad.sfz: 4 samples, %.1f MB", static_cast<double>(bytes) / 1e6));
}
