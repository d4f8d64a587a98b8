// The file commands of the window: Save, Save As and Open with their
// dialogs and refusals, Export Sound, and files opened through the document
// (the command line, the recent-file list).
#include "GuiHarness.h"

#include "CommandIds.h"
#include "DesignFiles.h"
#include "FD.h"
#include "MainFrm.h"
#include "Patch.h"
#include "SoundModel.h"
#include "TestFiles.h"
#include "Tonalis1.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/menu.h>

#include <cstring>
#include <filesystem>
#include <fstream>

class FileCommands : public testing::Test {
protected:
    // No sound is made here, so a test begins with no partials and creates the design it needs.
    void SetUp() override { startAfresh(); }
    CTonalis1View* view = formView();
};

TEST_F(FileCommands, SaveAndOpenGiveBackTheDesign)
{
    const std::filesystem::path file = scratchFile("round trip.tnw");
    createSound("261.6");
    rightClick(view->spectrumPanel, 100, 20);  // a partial that is not harmonic
    // Set directly in the model, not by a stroke, and before the design is captured. The value
    // 0.125 is exact in binary, so writing and reading it back loses nothing.
    envAmp[5] = 0.125f;
    const std::string written = formatPatch(capturePatch(261.6f));

    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_SAVE);
    ASSERT_EQ(dialogs().fileStyles.size(), 1u);
    EXPECT_TRUE(dialogs().fileStyles[0] & wxFD_SAVE);
    EXPECT_EQ(dialogs().fileWildcards[0], "Tonalis files(.tnw)|*.tnw");
    EXPECT_TRUE(fileBytes(file) == written) << "the file holds the design as the patch format writes it";
    EXPECT_EQ(mainFrame()->GetTitle(), file.string() + " - Tonalis1");

    // 261.6 Hz gives 19 partials, the last at 4970.4 Hz, and the right-click adds the twentieth.
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "20") << "the series and the right-click partial";

    // Clears the design, so that what is compared after the Open can only have come from the file.
    startAfresh();  // the start-up prompt and no partials
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_OPEN);
    EXPECT_TRUE(dialogs().fileStyles.back() & wxFD_OPEN);
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_TRUE(formatPatch(capturePatch(view->pitch)) == written) << "the design came back";
    EXPECT_EQ(controlText(IDC_PITCH), "261.6");
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "20") << "the design's own partials";
    EXPECT_EQ(shownMessage(), "") << "no prompt to type a pitch over an open design";
    EXPECT_EQ(partials.fundamental, 261.6f);
    EXPECT_EQ(mainFrame()->GetTitle(), file.string() + " - Tonalis1");
}

TEST_F(FileCommands, SaveAsSavesAndATypedNameGetsTheExtension)
{
    const std::filesystem::path typed = scratchFile("no extension");
    // A file left by an earlier run would hide a save that wrote nothing or wrote under the bare
    // name.
    std::filesystem::remove(typed.string() + ".tnw");
    createSound("2500");
    dialogs().filePaths = {wxString(typed.string())};
    runCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(std::filesystem::exists(typed.string() + ".tnw"));
    // The view must remember the name with its extension, or a later save would go to a different
    // file from the one written.
    EXPECT_EQ(view->designFiles().savePath, typed.string() + ".tnw");
}

TEST_F(FileCommands, ACancelledDialogDoesNothingAtAll)
{
    const std::filesystem::path file = scratchFile("kept.tnw");
    createSound("220");
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_SAVE);
    const std::string before = fileBytes(file);

    createSound("440");
    // An empty path stands for a cancelled dialog. The design already has a file here, and Save
    // must still leave it alone.
    dialogs().filePaths = {""};
    runCommand(ID_FILE_SAVE);
    EXPECT_TRUE(fileBytes(file) == before) << "the last file is not overwritten";
    dialogs().filePaths = {""};
    runCommand(ID_FILE_OPEN);
    // The file holds the 220 Hz design with 22 partials; eleven shows that the 440 Hz one is still
    // in place.
    EXPECT_EQ(partials.count(), 11) << "nor read again";
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(FileCommands, ARefusedFileSaysWhyAndChangesNothing)
{
    const std::filesystem::path bad = scratchFile("bad.tnw");
    // The first two lines are well formed and the third is not, so the reader refuses only after
    // taking in part of the file. None of that part may reach the design.
    std::ofstream(bad) << "2 588 588 588 588 220\r\n0.5 220\r\nthis is not a number\r\n";
    createSound("440");
    const std::string design = formatPatch(capturePatch(view->pitch));
    const wxString title = mainFrame()->GetTitle();

    dialogs().filePaths = {wxString(bad.string())};
    runCommand(ID_FILE_OPEN);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_NE(dialogs().messages[0].Find("bad.tnw"), wxNOT_FOUND) << dialogs().messages[0];
    EXPECT_TRUE(formatPatch(capturePatch(view->pitch)) == design);
    EXPECT_EQ(mainFrame()->GetTitle(), title);

    // GTK's Open dialog offers only files that exist; a missing one comes
    // through the document (command line, recent files) to the same reader.
    dialogs().clear();
    EXPECT_FALSE(view->loadPatchFrom(scratchFile("missing.tnw").string()));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0], "File not found");
    EXPECT_TRUE(formatPatch(capturePatch(view->pitch)) == design);
}

TEST_F(FileCommands, AFailedSaveIsReportedAndNeverShownAsSuccess)
{
    createSound("220");
    const wxString title = mainFrame()->GetTitle();
    // Linux lets no one create files in /proc, not even root, so this save fails whoever runs the
    // test.
    dialogs().filePaths = {"/proc/tonalis1.tnw"};
    runCommand(ID_FILE_SAVE);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_NE(dialogs().messages[0].Find("Cannot write"), wxNOT_FOUND) << dialogs().messages[0];
    // The title keeps its star and its old name: a failed save must neither mark the design as
    // saved nor give it the new file.
    EXPECT_EQ(mainFrame()->GetTitle(), title);
}

TEST_F(FileCommands, ExportSoundWritesEveryTypeAsTheDialogOrTheNameChoosesIt)
{
    createSound("220");
    // Changing the envelope and applying it again alters outWave alone, so an export that rendered
    // the design anew would not match the samples compared below.
    envAmp[0] = 0.0f;  // a stroke later: outWave now differs from a fresh render
    applyTimeEnvelope(outWave, mixWave);
    struct Case {
        const char* typed;
        int type;
        const char* written;
        const char* begins;
    };
    // The type is the position in the dialog's list, counted from 0: 0 is 16-bit WAV and 1 is
    // 24-bit. A name without an extension gets the type's own, while "named.flac" becomes FLAC
    // although type 0 was chosen.
    const Case cases[] = {
        {"exported.wav", 0, "exported.wav", "RIFF"},
        {"exported-float", 2, "exported-float.wav", "RIFF"},
        {"exported", 3, "exported.flac", "fLaC"},
        {"exported-ogg", 4, "exported-ogg.ogg", "OggS"},
        {"named.flac", 0, "named.flac", "fLaC"},  // the name's extension decides
    };
    for (const Case& c : cases) {
        // Removed first, so that the bytes read below are from this export and no question about
        // replacing a file comes up.
        std::filesystem::remove(scratchFile(c.written));
        dialogs().filePaths = {wxString(scratchFile(c.typed).string())};
        dialogs().fileTypes = {c.type};
        runCommand(ID_FILE_EXPORT_SOUND);
        EXPECT_EQ(fileBytes(scratchFile(c.written)).substr(0, 4), c.begins) << c.typed;
    }
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_TRUE(dialogs().fileWildcards[0].StartsWith("WAV sound, 16-bit (*.wav)|*.wav|WAV sound, 24-bit (*.wav)|*.wav|"));
    EXPECT_EQ(mainFrame()->GetTitle(), "*Untitled - Tonalis1") << "a sound is not the document";

    const std::vector<std::int16_t> block = outWave.toPcm16(32767);
    const std::string pcmBytes = fileBytes(scratchFile("exported.wav"));
    // A plain PCM WAV file has a 44-byte header, followed here by two bytes for each sample.
    ASSERT_EQ(pcmBytes.size(), 44 + 2 * block.size());
    EXPECT_EQ(std::memcmp(pcmBytes.data() + 44, block.data(), 2 * block.size()), 0) << "the samples Play sends";
    const std::string floatBytes = fileBytes(scratchFile("exported-float.wav"));
    ASSERT_GE(floatBytes.size(), 4 * 22050u);
    // Compared from the end of the file, since a float WAV's header need not be 44 bytes: the last
    // 88200 bytes are 22050 samples of four bytes.
    EXPECT_EQ(std::memcmp(floatBytes.data() + floatBytes.size() - 4 * 22050, outWave.data.get(), 4 * 22050), 0);

    dialogs().filePaths = {""};
    runCommand(ID_FILE_EXPORT_SOUND);  // cancelled: nothing happens
    dialogs().filePaths = {"/proc/tonalis1.wav"};
    runCommand(ID_FILE_EXPORT_SOUND);
    // Exactly one message: the failed write gives it, and the cancelled export before it gives
    // none.
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_NE(dialogs().messages[0].Find("Cannot write"), wxNOT_FOUND) << dialogs().messages[0];
}

TEST_F(FileCommands, ExportSoundAsksBeforeReplacingAFileNamedOnlyOnceTheExtensionIsAdded)
{
    createSound("220");
    const std::filesystem::path song = scratchFile("song.wav");
    std::ofstream(song) << "an earlier export";
    // No comes first, because Yes replaces the file both answers are tried on.
    for (int answer : {wxID_NO, wxID_YES}) {
        dialogs().clear();
        // The dialog sees only "song", which is not the file at risk, so the program itself has to
        // ask once it has added ".wav".
        dialogs().filePaths = {wxString(scratchFile("song").string())};
        dialogs().questionAnswers = {answer};
        runCommand(ID_FILE_EXPORT_SOUND);
        ASSERT_EQ(dialogs().questions.size(), 1u);
        EXPECT_EQ(dialogs().questions[0], wxString::FromUTF8("A file named \u201csong.wav\u201d already exists. Do you want to replace it?"));
        // After No the file still begins with "an e", from "an earlier export"; after Yes it
        // begins with the WAV signature.
        EXPECT_EQ(fileBytes(song).substr(0, 4), answer == wxID_YES ? "RIFF" : "an e");
    }
}

TEST_F(FileCommands, FilesOpenedThroughTheDocumentLoadAsPatchesAndAreRemembered)
{
    const std::filesystem::path file = scratchFile("recent.tnw");
    createSound("2500");
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_SAVE);
    // Replaces the saved design with one of 22 partials, so that the single partial found below
    // must come from the file.
    createSound("220");

    // What a file named on the command line goes through.
    wxDocManager* manager = wxGetApp().documentManager();
    // wxDOC_SILENT makes the manager open the given path without a file dialog. A null result
    // means that the document could not be loaded.
    ASSERT_NE(manager->CreateDocument(file.string(), wxDOC_SILENT), nullptr);
    EXPECT_EQ(partials.count(), 1);
    EXPECT_EQ(view->pitch, 2500.0f);
    wxFileHistory* history = manager->GetFileHistory();
    ASSERT_GE(history->GetCount(), 1u);
    EXPECT_EQ(history->GetHistoryFile(0), file.string());
    EXPECT_EQ(history->GetMaxFiles(), 4);

    // The list sits where the placeholder was, above Exit.
    wxMenu* fileMenu = mainFrame()->GetMenuBar()->GetMenu(0);
    // FindChildItem also gives the item's position in the menu, so the order of the two entries
    // can be compared.
    size_t entry = 0, exit = 0;
    ASSERT_NE(fileMenu->FindChildItem(ID_FILE_MRU_FILE1, &entry), nullptr);
    fileMenu->FindChildItem(ID_APP_EXIT, &exit);
    EXPECT_LT(entry, exit);
    EXPECT_EQ(fileMenu->GetLabel(ID_FILE_MRU_FILE1), "&1 " + file.string());

    createSound("220");
    runCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(partials.count(), 1) << "the recent file loads as a patch";

    // A recent file, like the Open dialog, shows the design's count and no stale line.
    createSound("0");  // the warning
    runCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "1");
    EXPECT_EQ(shownMessage(), "");

    // The same reader refuses the same way.
    std::ofstream(file) << "nonsense";
    createSound("220");
    EXPECT_EQ(manager->CreateDocument(file.string(), wxDOC_SILENT), nullptr);
    EXPECT_EQ(dialogs().messages.size(), 1u);
    // 220 Hz gives 22 partials, so the refused file has left the current design in place.
    EXPECT_EQ(partials.count(), 22);
}
