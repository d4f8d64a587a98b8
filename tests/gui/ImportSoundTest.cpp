// File > Import Sound in the window, and a sound file dropped on it: the
// dialog, the question about unsaved changes, the import off the window's
// thread, the design the panels then show, one edit for undo, the status
// bar's report, and a sound that cannot be imported or an import given up
// with Esc leaving the design as it was.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "DesignRender.h"
#include "ImportSoundDialog.h"
#include "MainFrm.h"
#include "Patch.h"
#include "SoundDropTarget.h"
#include "SoundFile.h"
#include "SoundImport.h"
#include "SoundModel.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

namespace {

// A plucked note of C4 that decays, written as a sound file.
std::filesystem::path writtenNote(const std::string& name, float scale = 1.0f)
{
    Patch design = seriesPatch(261.63f);
    // Falls from 1.0 at the first point to 0.05 + 0.95 * e^-2 = 0.18 halfway and about 0.07 at the
    // end.
    for (size_t c = 0; c < design.timeEnvelope.size(); ++c)
        design.timeEnvelope[c] = 0.05f + 0.95f * static_cast<float>(std::exp(-4.0 * c / design.timeEnvelope.size()));
    Wave1 mix;
    renderDesignMix(design, mix);
    Wave1 out(mix.count, mix.rate);
    out.applyTimeEnvelopeOf(design.timeEnvelope, mix);
    // A scale of 0 keeps the note's length but makes every sample zero, which is how a test gets a
    // silent file.
    for (int k = 0; k < out.count; ++k)
        out.data[k] *= scale;
    const std::filesystem::path path = scratchFile(name);
    writeSoundFile(path, out, SoundFileFormat::wavFloat);
    return path;
}

// The import's dialog answered as a user would: the partials typed, then Import.
std::function<int(wxDialog&)> importWith(const char* partials, bool* shown = nullptr)
{
    // The pointers are copied, not what they point to: the caller's bool must outlive the dialog.
    return [=](wxDialog& dialog) {
        auto* settings = dynamic_cast<ImportSoundDialog*>(&dialog);
        if (settings == nullptr) {
            ADD_FAILURE() << "not the Import Sound dialog: " << dialog.GetTitle();
            return static_cast<int>(wxID_CANCEL);
        }
        if (shown != nullptr)
            *shown = settings->fromOnsetBox()->GetValue();
        settings->partialsBox()->SetValue(partials);
        // The hook keeps the dialog from being shown, so its OK button never runs the validators;
        // Validate does it here, and a refused value becomes Cancel.
        return static_cast<int>(settings->Validate() ? wxID_OK : wxID_CANCEL);
    };
}

wxString statusText()
{
    return mainFrame()->GetStatusBar()->GetStatusText(0);
}

wxString menuText(int id)
{
    return mainFrame()->GetMenuBar()->FindItem(id)->GetItemLabelText();
}

std::string designShown()
{
    return formatPatch(capturePatch(formView()->pitch));
}

class ImportSoundInTheWindow : public testing::Test {
protected:
    void SetUp() override { startAfresh(); }

    // Returns true at once when no import is running, so a test must first be sure that its import
    // has started.
    bool waitForTheImport() { return waitUntil([&] { return !view->isImportingSound(); }, 30000); }

    // Fetched as the fixture is built, before SetUp runs File New, so the tests rely on that
    // command keeping the same view object.
    CTonalis1View* view = formView();
};

}  // namespace

TEST_F(ImportSoundInTheWindow, TheImportedDesignIsShownAsOneEditAndUndoGivesBackThePrevious)
{
    const std::filesystem::path note = writtenNote("plucked.wav");
    // Leaves an unsaved design, which makes the import ask its question and gives undo a state to
    // return to.
    createSound("440");
    const std::string before = designShown();
    bool fromOnset = false;
    dialogs().filePaths = {wxString(note.string())};
    dialogs().otherDialog = importWith("60", &fromOnset);
    runCommand(ID_FILE_IMPORT_SOUND);
    ASSERT_TRUE(waitForTheImport());
    EXPECT_TRUE(fromOnset) << "the second starts at the sound's onset unless a time is given";

    // What the window holds is the analysis's design, the same as a design
    // imported without a window.
    const std::optional<ImportedSound> expected = importSound(note, {std::nullopt, 60});
    ASSERT_TRUE(expected);
    EXPECT_EQ(designShown(), formatPatch(expected->design));
    EXPECT_NEAR(view->pitch, 261.63f, 0.1f);
    EXPECT_EQ(partials.fundamental, view->pitch) << "the spectrum tells the harmonics of the sound's pitch";
    EXPECT_EQ(view->partialCount, static_cast<int>(expected->design.partials.size()));
    EXPECT_EQ(partials.count(), view->partialCount);
    EXPECT_EQ(statusText(), wxString::Format("Imported plucked.wav: %d partials, match %d %%", view->partialCount,
                                             expected->match.percent()));
    EXPECT_EQ(mainFrame()->GetTitle(), "*plucked - Tonalis1") << "an untitled design named after the sound";
    // No answer was queued, so the hook replied No and the import went on.
    EXPECT_EQ(dialogs().questions.size(), 1u) << "the unsaved Create is asked about, as Open asks";

    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Import Sound");
    runCommand(ID_EDIT_UNDO);
    EXPECT_EQ(designShown(), before);
}

TEST_F(ImportSoundInTheWindow, ASoundDroppedOnTheWindowIsImported)
{
    const std::filesystem::path note = writtenNote("dropped.wav");
    dialogs().otherDialog = importWith("20");
    auto* target = dynamic_cast<SoundDropTarget*>(mainFrame()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString(note.string()));
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    // The import may begin only after OnDropFiles returns. Without this wait, waitForTheImport
    // could succeed before anything started; the status text covers an import that has already
    // finished.
    ASSERT_TRUE(waitUntil([&] { return view->isImportingSound() || statusText().StartsWith("Imported"); }));
    ASSERT_TRUE(waitForTheImport());
    EXPECT_TRUE(statusText().StartsWith("Imported dropped.wav: 19 partials, match ")) << statusText();
    // 20 partials were asked for and 19 are expected, so the count comes from the analysis and not
    // from the dialog.
    EXPECT_EQ(view->partialCount, 19);
}

TEST_F(ImportSoundInTheWindow, ASoundThatCannotBeImportedSaysWhyAndLeavesTheDesign)
{
    const std::filesystem::path silent = writtenNote("silent.wav", 0.0f);
    createSound("330");
    const std::string before = designShown();
    dialogs().filePaths = {wxString(silent.string())};
    dialogs().otherDialog = importWith("60");
    runCommand(ID_FILE_IMPORT_SOUND);
    ASSERT_TRUE(waitForTheImport());
    // The message may come after the import stops being reported as running, so it gets its own
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !dialogs().messages.empty(); }));
    EXPECT_EQ(dialogs().messages.front(), wxString("\"" + silent.string() + "\" is silent"));
    EXPECT_EQ(designShown(), before);
    // Still the earlier command's name: a failed import adds no undo step.
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Create");
}

TEST_F(ImportSoundInTheWindow, EscGivesTheImportUpAndLeavesTheDesign)
{
    const std::filesystem::path note = writtenNote("given-up.wav");
    createSound("330");
    const std::string before = designShown();
    dialogs().filePaths = {wxString(note.string())};
    dialogs().otherDialog = importWith("400");
    runCommand(ID_FILE_IMPORT_SOUND);
    // No events are pumped since the command, so the import must still be running after its
    // handler returned.
    ASSERT_TRUE(view->isImportingSound());
    EXPECT_TRUE(statusText().Contains("Importing sound ")) << statusText();
    runCommand(ID_SOUND_STOP);
    // Checked before any pumping: the stop takes effect within the command itself.
    EXPECT_FALSE(view->isImportingSound());
    // Gives events the import had already queued a chance to arrive, so that a late result would
    // show up in the checks below.
    pumpEvents();
    EXPECT_EQ(designShown(), before);
    EXPECT_EQ(menuText(ID_EDIT_UNDO), "Undo Create");
}
