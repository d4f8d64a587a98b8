// Editing as in any editor: undo and redo of every kind of edit, the
// unsaved-changes mark and questions, a real New and the recent-file list.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "DesignHistory.h"
#include "Env.h"
#include "FD.h"
#include "MainFrm.h"
#include "Patch.h"
#include "Pitch.h"
#include "SoundModel.h"
#include "TD.h"
#include "Tonalis1.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Everything an undo must give back: the file a Save would write and both sounds.
struct Snapshot {
    // The patch as text, so it compares as exactly what a Save would write, to the last digit.
    std::string patch;
    // The mix before the time envelope, copied so that a later render cannot change it.
    std::vector<float> mix;
    std::vector<float> out;
    // The count the view shows, kept by the view apart from the model's own partials.count().
    int partialCount;
    wxString message;

    // Compares member by member, the samples with plain float equality and no tolerance: one
    // sample off by the smallest step makes two snapshots differ.
    bool operator==(const Snapshot&) const = default;
};

// Waits for a running render before it reads the shared waves, as a copy taken earlier could mix
// old and new sound. A wait that times out fails the test but still returns what is there, since
// EXPECT does not stop the function.
Snapshot snapshot()
{
    CTonalis1View* view = formView();
    // A render of the background's priority may outlast the moment the
    // window waits for it on a busy machine (or a sanitized build).
    EXPECT_TRUE(waitUntil([&] { return !view->isRendering(); }, 30000));
    return {formatPatch(capturePatch(view->pitch)),
            {mixWave.data.get(), mixWave.data.get() + mixWave.count},
            {outWave.data.get(), outWave.data.get() + outWave.count},
            view->partialCount,
            view->message};
}

// Gives the label without its mnemonic and shortcut, so tests can compare plain words such as
// "Undo Create". The id must be in the menu bar, as the item found is used unchecked.
wxString menuText(int id)
{
    return mainFrame()->GetMenuBar()->FindItem(id)->GetItemLabelText();
}

bool menuEnabled(int id)
{
    // Menu items take their enabled state from update events, so these are sent now, as opening
    // the menu would send them; without this the answer could date from an earlier focus. Only the
    // second menu is refreshed, so the id must be in that one.
    mainFrame()->GetMenuBar()->GetMenu(1)->UpdateUI(mainFrame());
    return mainFrame()->GetMenuBar()->IsEnabled(id);
}

// Queues the path as the file dialog's answer before the command runs, replacing whatever answers
// were still waiting there.
void saveDesignAs(const std::filesystem::path& file)
{
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_SAVE_AS);
}

}  // namespace

class Editing : public testing::Test {
protected:
    // Leaves one Create in the history and the design untitled and unsaved. Tests here rely on
    // both: undoing their own edits stops at "Undo Create", and New has something to ask about.
    void SetUp() override
    {
        startAfresh();
        createSound("261.6");
    }
    // Fetched when the fixture is built, before SetUp starts afresh, so the view has to outlive
    // that.
    CTonalis1View* view = formView();
};

TEST_F(Editing, EveryEditUndoesToTheExactDesignAndSoundAndRedoesForward)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    // The name is what the menu must show after "Undo " or "Redo ". A stroke is a press, a drag
    // and a release, yet must be one step in the history.
    const Case cases[] = {
        {"Spectrum Stroke", [&] { press(view->spectrumPanel, 30, 10); drag(view->spectrumPanel, 300, 80); release(view->spectrumPanel, 300, 80); }},
        {"Spectral Envelope Stroke", [&] { press(view->envPanel, 0, 100); drag(view->envPanel, 400, 5); release(view->envPanel, 400, 5); }},
        {"Pitch Stroke", [&] { press(view->pitchPanel, 100, 0); drag(view->pitchPanel, 500, 90); release(view->pitchPanel, 500, 90); }},
        {"Waveform Stroke", [&] { press(view->wavePanel, 200, 60); drag(view->wavePanel, 587, 100); release(view->wavePanel, 587, 100); }},
        {"Add Partial", [&] { rightClick(view->spectrumPanel, 77, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the redo at the end leaves the edit in place and the
        // next case builds on it.
        const Snapshot before = snapshot();
        c.edit();
        const Snapshot after = snapshot();
        // An edit that missed its target would make the undo check below pass without proving
        // anything, so the case stops here if the patch is unchanged.
        ASSERT_NE(after.patch, before.patch);
        EXPECT_EQ(menuText(ID_EDIT_UNDO), wxString("Undo ") + c.name);

        runCommand(ID_EDIT_UNDO);
        EXPECT_TRUE(snapshot() == before) << "the patch a Save would write and both sounds, bit for bit";
        EXPECT_EQ(menuText(ID_EDIT_REDO), wxString("Redo ") + c.name);
        runCommand(ID_EDIT_REDO);
        EXPECT_TRUE(snapshot() == after);
    }
}

TEST_F(Editing, CreateOpenAndNewAreEditsThatUndoToo)
{
    const std::filesystem::path file = scratchFile("undo open.tnw");
    // Two sounds easy to tell apart: 2500 Hz gives a single partial and 440 Hz gives eleven. The
    // first is saved, the second is not.
    createSound("2500");
    saveDesignAs(file);
    const Snapshot saved = snapshot();
    createSound("440");
    const Snapshot created = snapshot();
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Create");
    runCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(snapshot() == saved);
    EXPECT_EQ(controlText(IDC_PITCH), "2500") << "the form shows the state it went back to";
    EXPECT_EQ(menuText(ID_EDIT_REDO), "Redo Create");
    runCommand(ID_EDIT_REDO);
    EXPECT_TRUE(snapshot() == created);

    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_OPEN);
    // Only the patch text and the mix are held to the saved design here; the undo that follows
    // compares the whole snapshot.
    EXPECT_EQ(snapshot().patch, saved.patch);
    EXPECT_EQ(snapshot().mix, saved.mix);
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Open");
    runCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(snapshot() == created);
    EXPECT_EQ(mainFrame()->GetTitle(), "*" + file.string() + " - Tonalis1")
        << "the design before the Open belonged to the file it was saved to, and was changed since";

    // The 440 Hz design is unsaved, so New asks first. No answer is queued, and the harness's own
    // answer lets New go on without saving.
    runCommand(ID_FILE_NEW);
    EXPECT_EQ(partials.count(), 0);
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo New");
    runCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(snapshot() == created);
}

TEST_F(Editing, ACreateThatChangesNothingIsNoEditAndKeepsTheSound)
{
    const Snapshot created = snapshot();
    // The number of steps is counted as well as the sound compared, since an empty step would
    // leave the sound alone but cost the user an undo that does nothing.
    const size_t commands = view->history().GetCommands().GetCount();
    createSound("261.6");
    EXPECT_TRUE(snapshot() == created) << "the same series again: the same sound, not silence";
    EXPECT_EQ(view->history().GetCommands().GetCount(), commands);
}

TEST_F(Editing, AHundredAndTwentyEditsAllUndo)
{
    const Snapshot first = snapshot();
    for (int i = 0; i < 120; ++i) {
        // Stroke i is a single point in column i, so no stroke covers another: stroke 50 is at
        // (50, 0) and stroke 119 at (119, 19). Rows stay within 0 to 49, above the flat start-up
        // curve at row 52.
        stroke(view->envPanel, {{i, i % 50}});  // never the centre row: each is a change
    }
    for (int i = 0; i < 120; ++i)
        runCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(snapshot() == first);
    // The next step back is the Create from SetUp, so the 120 strokes made exactly 120 steps, none
    // merged and none lost.
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Create");
}

TEST_F(Editing, BeyondTheMemoryCapTheOldestEditsAreForgotten)
{
    DesignHistory& history = view->history();
    // Measured in designs rather than in fixed bytes, so that the hundred strokes below overrun
    // the cap however much one design takes.
    const std::size_t cap = 40 * history.current()->memoryBytes(nullptr);
    history.setMemoryCap(cap);
    for (int i = 0; i < 100; ++i) {
        stroke(view->pitchPanel, {{10 + i, i % 40}});  // each bends every partial: a mix of its own
    }
    EXPECT_LE(history.memoryInUse(), cap);
    // Fewer than 100 shows that old steps were dropped, and more than 10 that the history was
    // trimmed rather than emptied.
    EXPECT_LT(history.GetCommands().GetCount(), 100u);
    EXPECT_GT(history.GetCommands().GetCount(), 10u);
    // The number of steps left depends on their sizes, so undo goes on until the history itself
    // says it is at its end.
    while (history.CanUndo())
        runCommand(ID_EDIT_UNDO);
    EXPECT_NE(view->partialCount, 0) << "the Create has been forgotten, so undo stops before it";
    // Put back so that the small cap does not stay on the history for whatever runs next.
    history.setMemoryCap(DesignHistory::defaultMemoryCap);
}

// Undo and redo across Opens lead to designs of other files: each is marked
// by what its own file holds, not by the file saved or opened last.
TEST(EditingAcrossFiles, ADesignEqualToItsFileIsUnmarkedWhereverUndoAndRedoLead)
{
    startAfresh();
    const std::filesystem::path first = scratchFile("across first.tnw");
    const std::filesystem::path second = scratchFile("across second.tnw");
    createSound("330");
    saveDesignAs(first);
    createSound("440");
    saveDesignAs(second);
    // The two files are ready; starting afresh leaves the start-up design as the one before the
    // first Open.
    startAfresh();
    const auto open = [](const std::filesystem::path& file) {
        dialogs().filePaths = {wxString(file.string())};
        runCommand(ID_FILE_OPEN);
    };
    const auto title = [] { return mainFrame()->GetTitle().utf8_string(); };

    open(first);
    runCommand(ID_EDIT_UNDO);
    EXPECT_EQ(title(), "Untitled - Tonalis1") << "the start-up design of a window with no file";
    runCommand(ID_EDIT_REDO);
    EXPECT_EQ(title(), first.string() + " - Tonalis1");
    open(second);
    // Undoing the second Open returns to the first file's design. Its title must name the first
    // file and carry no star, although the second was the last one opened.
    runCommand(ID_EDIT_UNDO);
    EXPECT_EQ(title(), first.string() + " - Tonalis1");
    createSound("550");
    EXPECT_EQ(title(), "*" + first.string() + " - Tonalis1");
    // The design equals the first file again, so the star the 550 Hz sound brought must go.
    runCommand(ID_EDIT_UNDO);
    EXPECT_EQ(title(), first.string() + " - Tonalis1");
    EXPECT_TRUE(dialogs().questions.empty()) << "nothing unsaved, so nothing asked";
}

TEST_F(Editing, TheCaptionMarksUnsavedChangesUntilSavedOrUndoneBack)
{
    // The Create in SetUp has not been saved, so the star is there before the test does anything.
    EXPECT_EQ(mainFrame()->GetTitle(), "*Untitled - Tonalis1");
    const std::filesystem::path file = scratchFile("marked.tnw");
    saveDesignAs(file);
    EXPECT_EQ(mainFrame()->GetTitle(), file.string() + " - Tonalis1");
    stroke(view->pitchPanel, {{10, 10}});
    EXPECT_EQ(mainFrame()->GetTitle(), "*" + file.string() + " - Tonalis1");
    runCommand(ID_EDIT_UNDO);
    EXPECT_EQ(mainFrame()->GetTitle(), file.string() + " - Tonalis1") << "back at the saved state";
    runCommand(ID_EDIT_REDO);
    // The Save command shows its dialog even when the design already has a file, so a path has to
    // be queued again; an empty one would cancel the save.
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_SAVE);
    EXPECT_EQ(mainFrame()->GetTitle(), file.string() + " - Tonalis1");
}

TEST_F(Editing, UnsavedChangesAreAskedAboutAndCancelKeepsEverything)
{
    const std::filesystem::path other = scratchFile("other.tnw");
    {
        // Saving this design puts its file at the top of the recent list, where the recent-file
        // case below finds it. Then an untitled, unsaved design is made for the questions to be
        // about.
        startAfresh();
        createSound("2500");
        saveDesignAs(other);
        startAfresh();
        createSound("261.6");
    }
    struct Case {
        const char* action;
        std::function<void()> run;
    };
    // Open's own dialog takes the first queued path before the question is asked. The other file
    // is therefore put in front, leaving the empty path behind it for the Save dialog to be
    // cancelled with.
    const Case cases[] = {
        {"New", [] { runCommand(ID_FILE_NEW); }},
        {"Open", [&] { dialogs().filePaths.insert(dialogs().filePaths.begin(), wxString(other.string())); runCommand(ID_FILE_OPEN); }},
        {"recent file", [] { runCommand(ID_FILE_MRU_FILE1); }},
        {"Exit", [] { runCommand(ID_APP_EXIT); }},
        {"closing the window", [] { mainFrame()->Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const Snapshot before = snapshot();
        const wxString title = mainFrame()->GetTitle();
        // Cancel, then Save with its file dialog cancelled: both keep it all.
        for (bool saveCancelled : {false, true}) {
            // Forgets the last action's questions and answers, so that the count of one below
            // belongs to this action alone.
            dialogs().clear();
            dialogs().questionAnswers = {saveCancelled ? wxID_YES : wxID_CANCEL};
            if (saveCancelled)
                dialogs().filePaths = {""};
            c.run();
            ASSERT_EQ(dialogs().questions.size(), 1u);
            EXPECT_EQ(dialogs().questions[0], "Save changes to Untitled?");
            EXPECT_TRUE(snapshot() == before);
            EXPECT_EQ(mainFrame()->GetTitle(), title);
            // Matters for Exit and for closing the window: a refused close must leave the window
            // in use.
            EXPECT_TRUE(mainFrame()->IsShown());
        }
    }
    // Don't Save goes ahead.
    dialogs().clear();
    runCommand(ID_FILE_NEW);
    EXPECT_EQ(dialogs().questions.size(), 1u);
    EXPECT_EQ(partials.count(), 0);
    // Nothing unsaved: nothing to ask.
    dialogs().clear();
    // The design is now the untouched one New has just made, so a second New has nothing to lose.
    runCommand(ID_FILE_NEW);
    EXPECT_TRUE(dialogs().questions.empty());
}

TEST_F(Editing, SaveInTheQuestionSavesWhereTheDesignBelongsThenGoesOn)
{
    const std::filesystem::path file = scratchFile("answered save.tnw");
    saveDesignAs(file);
    stroke(view->envPanel, {{50, 0}});
    // Taken before New replaces the design, to compare with what the answer Save puts in the file.
    const std::string edited = formatPatch(capturePatch(view->pitch));
    dialogs().clear();
    dialogs().questionAnswers = {wxID_YES};
    runCommand(ID_FILE_NEW);
    ASSERT_EQ(dialogs().questions.size(), 1u);
    EXPECT_EQ(dialogs().questions[0], "Save changes to answered save.tnw?");
    EXPECT_TRUE(dialogs().fileStyles.empty()) << "no dialog: the design has its file";
    // Read as binary, so that line endings are compared as they were written.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), edited);
    EXPECT_EQ(partials.count(), 0);
}

// The first document is made by the framework, which used to give it
// "Untitled" as its file: Save then wrote a file of that name into the
// current folder without asking.
TEST_F(Editing, ANewDocumentHasNoFileAndSavingItAsksForOne)
{
    CTonalis1Doc* document = view->GetDocument();
    // Called directly, as the framework does for its first document, to check the name and file it
    // leaves behind.
    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_TRUE(document->GetFilename().empty());
    EXPECT_EQ(document->GetUserReadableName(), "Untitled");
    // Makes the document modified; without an edit New would ask nothing and the Save path would
    // not be reached.
    createSound("440");
    dialogs().clear();
    dialogs().questionAnswers = {wxID_YES};
    dialogs().filePaths = {""};  // the Save As dialog, cancelled
    runCommand(ID_FILE_NEW);
    EXPECT_EQ(dialogs().fileStyles.size(), 1u) << "Save asks where";
    EXPECT_FALSE(std::filesystem::exists("Untitled"));
    // 440 Hz gives eleven partials, so finding eleven shows that the design is still there; a New
    // that went ahead would leave none.
    EXPECT_EQ(partials.count(), 11) << "a cancelled save cancels the New";
}

TEST_F(Editing, NewStartsTheDesignTheProgramStartsWith)
{
    // The stroke runs across the panel from column 0 to column 587, so the check of specY[0] below
    // looks at a column it has changed. Saving afterwards lets New go ahead without a question.
    stroke(view->envPanel, {{0, 0}, {587, 90}});
    saveDesignAs(scratchFile("before new.tnw"));
    runCommand(ID_FILE_NEW);
    EXPECT_EQ(partials.count(), 0);
    EXPECT_EQ(view->pitch, 0.0f);
    EXPECT_EQ(controlText(IDC_PITCH), "0");
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "0");
    EXPECT_EQ(view->message, "Please enter a pitch between 1 and 5000 Hz");
    EXPECT_EQ(mainFrame()->GetTitle(), "Untitled - Tonalis1");
    // Index 300 is near the middle of the 588 columns: the start-up curves are flat, at half level
    // and at an unchanged pitch.
    EXPECT_EQ(envAmp[300], 0.5f);
    EXPECT_EQ(pitchRatio[300], 1.0f);
    EXPECT_EQ(specY[0], 52) << "half the envelope panel's height, as at start-up";
    EXPECT_TRUE(std::all_of(outWave.data.get(), outWave.data.get() + outWave.count, [](float s) { return s == 0.0f; }));
}

TEST_F(Editing, OpenSaveAndSaveAsPutTheFileAtTheTopOfTheKeptRecentList)
{
    wxFileHistory* history = wxGetApp().documentManager()->GetFileHistory();
    const std::filesystem::path saved = scratchFile("recent save.tnw");
    const std::filesystem::path savedAs = scratchFile("recent save as.tnw");
    dialogs().filePaths = {wxString(saved.string())};
    runCommand(ID_FILE_SAVE);
    EXPECT_EQ(history->GetHistoryFile(0), saved.string());
    saveDesignAs(savedAs);
    EXPECT_EQ(history->GetHistoryFile(0), savedAs.string());
    dialogs().filePaths = {wxString(saved.string())};
    runCommand(ID_FILE_OPEN);
    EXPECT_EQ(history->GetHistoryFile(0), saved.string());
    // Opening a file already in the list moves it to the top: the other slips to second place.
    EXPECT_EQ(history->GetHistoryFile(1), savedAs.string());

    // Kept in the settings at once, for the next run.
    wxConfigBase* settings = wxConfigBase::Get(false);
    // Get(false) returns the settings in use without creating any, so a null here means the
    // program set none up.
    ASSERT_NE(settings, nullptr);
    // A second list that knows only what the settings hold, as the next run of the program would.
    wxFileHistory reread(4);
    reread.Load(*settings);
    ASSERT_GE(reread.GetCount(), 2u);
    EXPECT_EQ(reread.GetHistoryFile(0), saved.string());
}

TEST_F(Editing, CutCopyAndPasteWorkWhileATextBoxHasTheFocus)
{
    auto* pitchBox = dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH));
    auto* countBox = dynamic_cast<wxTextCtrl*>(formControl(IDC_PARTIAL_COUNT));
    // Focus goes to a button first, so that the commands are seen disabled before a text box
    // enables them.
    formControl(IDC_CREATE)->SetFocus();
    pumpEvents();
    EXPECT_FALSE(menuEnabled(ID_EDIT_COPY)) << "no text box has the focus";

    pitchBox->SetFocus();
    // ChangeValue sets the text without sending a text event. Selecting 0 to 2 then marks "12", so
    // Cut leaves "34" and the clipboard holds "12".
    pitchBox->ChangeValue("1234");
    pitchBox->SetSelection(0, 2);
    pumpEvents();
    EXPECT_TRUE(menuEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(menuEnabled(ID_EDIT_CUT));
    runCommand(ID_EDIT_CUT);
    EXPECT_EQ(pitchBox->GetValue(), "34");

    // Emptied first, so that what the box holds after Paste can only have come from the clipboard.
    pitchBox->ChangeValue("");
    pumpEvents();
    EXPECT_TRUE(menuEnabled(ID_EDIT_PASTE));
    runCommand(ID_EDIT_PASTE);
    EXPECT_EQ(pitchBox->GetValue(), "12");

    // The count box is output only: its text can be copied, never changed.
    countBox->SetFocus();
    countBox->SelectAll();
    pumpEvents();
    EXPECT_TRUE(menuEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(menuEnabled(ID_EDIT_CUT));
    // The clipboard still holds "12" from the cut above, so Paste is disabled because the box is
    // read-only and not for want of text.
    EXPECT_FALSE(menuEnabled(ID_EDIT_PASTE));
    EXPECT_FALSE(countBox->IsEditable());
    formControl(IDC_CREATE)->SetFocus();
}
