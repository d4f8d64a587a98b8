// The computer keys as piano keys, pressed for real through the X server:
// run once with the server's key auto-repeat on (a held key then sends a
// stream of key presses) and once with it off.

#include "GuiHarness.h"

#include "CommandIds.h"
#include "ComputerKeyboard.h"
#include "MainFrm.h"
#include "PianoStrip.h"
#include "Tonalis1View.h"
#include "WindowInstrument.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const ComputerKeyboard& computerKeys()
{
    return formView()->liveInstrument().keyboard();
}

std::vector<int> held()
{
    return computerKeys().heldNotes();
}

// The X server's keyboard focus on the main window itself: without a window
// manager, keys otherwise go wherever the pointer happens to be.
void focusTheMainWindow()
{
    const std::string frame = "search --all --onlyvisible --limit 1 --pid " + std::to_string(::getpid()) + " --name ' - Tonalis1$'";
    xdotool(frame + " windowfocus --sync");
}

class PlayKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        startAfresh();
        focusTheMainWindow();
        // A menu left open by a test before would hold the keyboard.
        xdotool("key Escape");
        waitUntil([] { return false; }, 200);  // the toolkit puts the focus back where it was
        // Away from the text boxes, whatever the tests before left focused.
        formView()->pianoStrip->SetFocus();
        turnPlayKeys(true);
        ASSERT_TRUE(waitUntil([] { return wxWindow::FindFocus() == formView()->pianoStrip; }));
    }
    void TearDown() override
    {
        xdotool("keyup z x c s b q");
        turnPlayKeys(false);
        while (computerKeys().octave() != ComputerKeyboard::defaultOctave)
            runCommand(computerKeys().octave() < ComputerKeyboard::defaultOctave ? ID_SOUND_OCTAVE_UP : ID_SOUND_OCTAVE_DOWN);
    }
};

}  // namespace

TEST_F(PlayKeys, AHeldKeySoundsOnceAndKeysHeldTogetherSoundTogether)
{
    const int before = computerKeys().notesStarted();
    xdotool("keydown z");
    // Longer than the auto-repeat's delay, where the server repeats.
    waitUntil([] { return false; }, 1200);
    EXPECT_EQ(held(), std::vector<int>{48});
    EXPECT_EQ(computerKeys().notesStarted(), before + 1) << "one note for one press";
    xdotool("keydown c");
    xdotool("keydown q");
    waitUntil([] { return held().size() == 3; });
    EXPECT_EQ(held(), (std::vector<int>{48, 52, 60}));
    xdotool("keyup z");
    waitUntil([] { return held().size() == 2; });
    EXPECT_EQ(held(), (std::vector<int>{52, 60}));
    xdotool("keyup c keyup q");
    waitUntil([] { return held().empty(); });
    EXPECT_TRUE(held().empty());
    EXPECT_EQ(computerKeys().notesStarted(), before + 3);
}

TEST_F(PlayKeys, LosingTheFocusLetsGoOfEveryKey)
{
    xdotool("keydown x keydown s");
    ASSERT_TRUE(waitUntil([] { return held().size() == 2; }));
    auto* other = new wxFrame(nullptr, wxID_ANY, "Another window");
    other->Show();
    pumpEvents();
    xdotool("search --limit 1 --sync --name \"Another window\" windowfocus --sync");
    EXPECT_TRUE(waitUntil([] { return held().empty(); })) << "released when the window lost the focus";
    xdotool("keyup x keyup s");
    other->Destroy();
    pumpEvents();
}

TEST_F(PlayKeys, TextBoxesKeepTheirKeysAndTheOctaveMoves)
{
    const int before = computerKeys().notesStarted();
    auto* pitchBox = dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH));
    pitchBox->SetFocus();
    pitchBox->SelectAll();
    xdotool("type zx");
    EXPECT_TRUE(waitUntil([&] { return pitchBox->GetValue() == "zx"; })) << pitchBox->GetValue();
    EXPECT_EQ(computerKeys().notesStarted(), before);

    turnPlayKeys(false);
    turnPlayKeys(true);  // takes the keys back from the text box
    EXPECT_TRUE(waitUntil([] { return wxWindow::FindFocus() == formView()->pianoStrip; }));
    runCommand(ID_SOUND_OCTAVE_UP);
    xdotool("key b");
    EXPECT_TRUE(waitUntil([&] { return computerKeys().notesStarted() == before + 1; }));
    EXPECT_EQ(mainFrame()->GetStatusBar()->GetStatusText(1).substr(0, 10), wxString::FromUTF8("Keys C4\u2013B5"));
    pitchBox->ChangeValue("0");
}

TEST_F(PlayKeys, TheScreensPianoPlaysWhatIsClickedAndLightsWhatTheKeysHold)
{
    PianoStrip* piano = formView()->pianoStrip;
    const PianoLayout keys = piano->layout();
    const PianoKey c4 = keys.key(60), cSharp4 = keys.key(61);
    sendMouse(piano, wxEVT_LEFT_DOWN, (c4.left + c4.right) / 2, keys.height - 5, true);
    EXPECT_EQ(piano->heldNote(), 60);
    sendMouse(piano, wxEVT_MOTION, (cSharp4.left + cSharp4.right) / 2, 5, true);
    EXPECT_EQ(piano->heldNote(), 61) << "a drag moves to the key under the mouse";
    sendMouse(piano, wxEVT_LEFT_UP, (cSharp4.left + cSharp4.right) / 2, 5, false);
    EXPECT_EQ(piano->heldNote(), -1);

    xdotool("keydown c");
    EXPECT_TRUE(waitUntil([&] { return piano->isLit(52); })) << "E3, held on the computer keys";
    xdotool("keyup c");
    EXPECT_TRUE(waitUntil([&] { return !piano->isLit(52); }));
}

TEST_F(PlayKeys, WithPlayKeysOffTheKeysPlayNothing)
{
    turnPlayKeys(false);
    const int before = computerKeys().notesStarted();
    xdotool("key z key q");
    EXPECT_EQ(computerKeys().notesStarted(), before);
    EXPECT_TRUE(mainFrame()->GetStatusBar()->GetStatusText(1).empty());
}
