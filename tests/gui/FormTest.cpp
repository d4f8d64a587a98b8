// The form and the shell: Create and its pitch check, the data exchange, the
// menus, toolbar, status bar, About box and printing. The file commands are
// in FileCommandsTest.cpp.
#include "GuiHarness.h"

#include "AxisRuler.h"
#include "CommandIds.h"
#include "Env.h"
#include "FD.h"
#include "MainFrm.h"
#include "Patch.h"
#include "PianoStrip.h"
#include "Pitch.h"
#include "Shortcuts.h"
#include "SoundModel.h"
#include "TD.h"
#include "TestFiles.h"
#include "Tonalis1.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/arrstr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <functional>

namespace {

// Create puts this in the message line when it refuses the pitch and takes 220 Hz instead; the
// prompt stands there on a fresh form.
const char* const warning = "We warned you!  Now you are stuck with A220";
const char* const prompt = "Please enter a pitch between 1 and 5000 Hz";

}  // namespace

// startAfresh resets the design for each test, but the frame itself lives on from test to test. A
// test that hides a bar or sets a lock key therefore has to undo that before it ends.
class Form : public testing::Test {
protected:
    void SetUp() override { startAfresh(); }
    CTonalis1View* view = formView();
};

TEST_F(Form, StartsWithThePromptAndAnUntitledCaption)
{
    EXPECT_EQ(mainFrame()->GetTitle(), "Untitled - Tonalis1");
    EXPECT_EQ(shownMessage(), prompt);
    // The pitch of an untouched form is 0, which the test of unreadable text further down relies
    // on.
    EXPECT_EQ(controlText(IDC_PITCH), "0");
}

// Early, before other tests hide and show the bars.
TEST_F(Form, TheFrameFitsTheForm)
{
    // The virtual size is that of the whole form, scrolled or not; a client area equal to it
    // leaves nothing to scroll.
    const wxSize form = view->formWindow()->GetVirtualSize();
    EXPECT_EQ(mainFrame()->GetClientSize(), form);
    EXPECT_GT(form.y, 590) << "taller than the bare form: titles and axes stand around the panels";
}

TEST_F(Form, TheFormHoldsItsControlsInTemplateOrderAndPlace)
{
    // Template order is tab order; statics without an id stand between.
    std::vector<int> ids;
    // GetChildren lists the windows in the order they were added to the form, and the range 1000
    // to 1099 picks out the controls compared here.
    for (wxWindow* child : view->formWindow()->GetChildren())
        if (child->GetId() >= 1000 && child->GetId() < 1100)
            ids.push_back(child->GetId());
    EXPECT_EQ(ids, (std::vector<int>{IDC_SPECTRUM, IDC_PITCH, IDC_CREATE, IDC_WAVE, IDC_MESSAGE, IDC_PARTIAL_COUNT,
                                     IDC_PLAY, IDC_ENVELOPE, IDC_PITCH_CURVE}));
    // The panels keep their sizes, the curves' lengths; they stand one
    // under the other, the labels around them.
    EXPECT_EQ(view->wavePanel->GetSize(), wxSize(588, 101));
    EXPECT_EQ(view->spectrumPanel->GetSize(), wxSize(588, 102));
    EXPECT_EQ(view->envPanel->GetSize(), wxSize(588, 104));
    EXPECT_EQ(view->pitchPanel->GetSize(), wxSize(588, 100));
    EXPECT_EQ(view->wavePanel->GetPosition().x, 20);
    EXPECT_GT(view->wavePanel->GetPosition().y, formControl(IDC_PLAY)->GetRect().GetBottom());
    // From here only the order from top to bottom is compared; the gaps hold the titles and axes,
    // which the next test measures.
    EXPECT_LT(view->wavePanel->GetRect().GetBottom(), view->spectrumPanel->GetPosition().y);
    EXPECT_LT(view->spectrumPanel->GetRect().GetBottom(), view->envPanel->GetPosition().y);
    EXPECT_LT(view->envPanel->GetRect().GetBottom(), view->pitchPanel->GetPosition().y);
    // The piano strip under the last panel's axis, as wide as the panels.
    EXPECT_GT(view->pianoStrip->GetPosition().y, view->pitchPanel->GetRect().GetBottom() + 10);
    EXPECT_EQ(view->pianoStrip->GetPosition().x, 20);
    EXPECT_EQ(view->pianoStrip->GetSize().x, 588);
    EXPECT_EQ(controlText(IDC_CREATE), "Create");
    EXPECT_EQ(controlText(IDC_PLAY), "Play");
    // The panel stands among the children in tab order, yet Tab must pass over it.
    EXPECT_FALSE(view->wavePanel->AcceptsFocusFromKeyboard());
}

TEST_F(Form, EachPanelHasItsTitleAboveItsAxisUnderAndItsScaleBeside)
{
    struct Expected {
        CurvePanel* panel;
        const char* title;
        std::vector<std::string> axis;
        std::vector<std::string> scale;
    };
    const std::vector<std::string> kHz = {"0", "1", "2", "3", "4", "5 kHz"};
    const std::vector<std::string> seconds = {"0", "0.25", "0.5", "0.75", "1 s"};
    const std::vector<std::string> levels = {"+20 dB", "0 dB", "\u221220 dB"};
    const Expected panels[] = {
        {view->wavePanel, "Waveform and time envelope", seconds, {"0 dB", "\u22126 dB", "\u221220 dB"}},
        {view->spectrumPanel, "Spectrum", kHz, levels},
        {view->envPanel, "Spectral end envelope", kHz, levels},
        {view->pitchPanel, "Pitch", seconds, {"+25 ct", "0 ct", "\u221225 ct"}},
    };
    wxWindow* form = view->formWindow();
    std::vector<wxRect> marks;  // every title and ruler: none may overlap another or a panel
    for (const Expected& e : panels) {
        SCOPED_TRACE(e.title);
        const wxRect panel = e.panel->GetRect();
        const wxStaticText* title = nullptr;
        const AxisRuler* axis = nullptr;
        const AxisRuler* scale = nullptr;
        for (wxWindow* child : form->GetChildren()) {
            const wxRect r = child->GetRect();
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == e.title)
                title = text;
            if (auto* ruler = dynamic_cast<AxisRuler*>(child)) {
                // A ruler is recognised by its place: the axis starts on the first row under the
                // panel, one past the last row that GetBottom names.
                if (ruler->edge() == AxisRuler::Edge::below && r.y == panel.GetBottom() + 1)
                    axis = ruler;
                // The scales of all four panels start at the same column, 608 for panels at 20
                // that are 588 wide, so the column alone does not tell them apart. A scale touches
                // its panel without overlapping it; growing the panel by a pixel makes the two
                // intersect.
                if (ruler->edge() == AxisRuler::Edge::beside && r.x == panel.GetRight() + 1 && r.Intersects(wxRect(panel).Inflate(1)))
                    scale = ruler;
            }
        }
        // Ends the test when a mark was not found, because the checks below dereference all three
        // pointers.
        ASSERT_TRUE(title && axis && scale);
        EXPECT_TRUE(title->IsShown() && axis->IsShown() && scale->IsShown());
        EXPECT_EQ(title->GetPosition().x, panel.x) << "the title stands over the panel's left edge";
        EXPECT_LT(title->GetRect().GetBottom(), panel.y);
        // Together with the line above this allows at most four empty rows between the title and
        // its panel.
        EXPECT_GT(title->GetRect().GetBottom(), panel.y - 6);
        EXPECT_EQ(axis->GetPosition().x + axis->origin(), panel.x) << "column 0 of the axis is the panel's";
        EXPECT_EQ(scale->GetPosition().y + scale->origin(), panel.y);
        std::vector<std::string> axisLabels, scaleLabels;
        for (const AxisTick& tick : axis->ticks())
            axisLabels.push_back(tick.label);
        for (const AxisTick& tick : scale->ticks())
            scaleLabels.push_back(tick.label);
        EXPECT_EQ(axisLabels, e.axis);
        EXPECT_EQ(scaleLabels, e.scale);
        EXPECT_EQ(axis->ticks().front().at, 0);
        // The last tick may stand at 588, one past the last column 587, because it marks the end
        // of the range.
        EXPECT_GE(axis->ticks().back().at, 588) << "the axis reaches the panel's right edge";
        // Each mark joins the list after its own checks, so it is compared with all earlier ones,
        // those of the same panel included, and in the end each pair has been looked at once.
        for (const wxRect& mark : {title->GetRect(), axis->GetRect(), scale->GetRect()}) {
            for (const Expected& other : panels)
                EXPECT_FALSE(mark.Intersects(other.panel->GetRect()));
            for (const wxRect& earlier : marks)
                EXPECT_FALSE(mark.Intersects(earlier));
            EXPECT_TRUE(wxRect(form->GetVirtualSize()).Contains(mark));
            marks.push_back(mark);
        }
    }
}

TEST_F(Form, TheMenusReadAsTheClassicProgramsDo)
{
    // Reads one menu as text. A separator becomes a dash, and GetItemLabel keeps the ampersands
    // and the key after the tab, so mnemonics and shortcuts are compared too.
    auto labels = [](wxMenu* menu) {
        std::vector<wxString> read;
        for (wxMenuItem* item : menu->GetMenuItems())
            read.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel());
        return read;
    };
    wxMenuBar* menus = mainFrame()->GetMenuBar();
    EXPECT_EQ(labels(menus->GetMenu(0)),
              (std::vector<wxString>{"&New\tCtrl+N", "&Open...\tCtrl+O", "Ex&amples", "&Save\tCtrl+S", "Save &As...", "I&mport Sound...",
                                     "&Export Sound...",
                                     "Export &Instrument...", "-",
                                     "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-", "Recent File", "-",
                                     "E&xit"}));
    // The Undo label includes the name of a step, New here, so this list fits the state right
    // after startAfresh.
    EXPECT_EQ(labels(menus->GetMenu(1)), (std::vector<wxString>{"&Undo New\tCtrl+Z", "&Redo\tCtrl+Y", "-",
                                                                 "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
    EXPECT_EQ(labels(menus->GetMenu(2)), (std::vector<wxString>{"&Toolbar", "&Status Bar"}));
    EXPECT_EQ(labels(menus->GetMenu(3)),
              (std::vector<wxString>{"&Play\tF5", "&Loop\tShift+F5", "&Stop\tEsc", "-", "Play &Keys\tCtrl+K",
                                     "Octave &Down\tCtrl+Down", "Octave &Up\tCtrl+Up", "&MIDI Input",
                                     "&Instrument Settings..."}));
    EXPECT_TRUE(menus->FindItem(ID_SOUND_PLAY_KEYS)->IsCheckable());
    EXPECT_TRUE(menus->FindItem(ID_SOUND_LOOP)->IsCheckable());
    EXPECT_EQ(menus->FindItem(ID_SOUND_STOP)->GetHelp(), "Stop the sound, or a render on its way");
    EXPECT_EQ(menus->FindItem(ID_FILE_PRINT_SETUP)->GetHelp(), "Change the printer and printing options");
    EXPECT_EQ(menus->FindItem(ID_FILE_EXPORT_SOUND)->GetHelp(), "Save the sound as a WAV, FLAC or Ogg Vorbis file");
    // The label gives only the main key, Ctrl+V; further keys are kept in a list of their own.
    EXPECT_EQ(menus->FindItem(ID_EDIT_PASTE)->GetExtraAccels().size(), 1u) << "Shift+Insert";
}

TEST_F(Form, CreateChecksThePitchAndBuildsTheSeries)
{
    struct Case {
        const char* typed;
        const char* shown;
        int partials;
        bool warned;
    };
    // The count is the number of multiples strictly below 5000 Hz, at most 5000 of them. 2500 has
    // one, since twice 2500 is already 5000; 261.6 has 19, the last at 4970.4; 5000 is accepted
    // but has none; 0.5 would have 9999 and stops at the cap. A refused pitch becomes 220, with 22
    // partials.
    const Case cases[] = {
        {"220", "220", 22, false},   {"2500", "2500", 1, false},     {"5000", "5000", 0, false},
        {"261.6", "261.6", 19, false}, {" 440 ", "440", 11, false},  {"0", "220", 22, true},
        {"-5", "220", 22, true},     {"5000.5", "220", 22, true},    {"1e9", "220", 22, true},
        {"0.5", "0.5", 5000, false},  // below the prompt's range, yet accepted; the series is capped
    };
    for (const Case& c : cases) {
        // Each case starts afresh, so neither a pitch nor a warning carries over from the case
        // before.
        startAfresh();
        createSound(c.typed);
        EXPECT_EQ(controlText(IDC_PITCH), c.shown) << c.typed;
        EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), wxString::Format("%d", c.partials)) << c.typed;
        EXPECT_EQ(partials.count(), c.partials) << c.typed;
        EXPECT_EQ(view->message, c.warned ? warning : "") << c.typed << ": the line speaks of this Create only";
        // A number out of range is reported in the form's message line; the dialog is for text
        // that is not a number at all.
        EXPECT_TRUE(dialogs().messages.empty()) << c.typed;
    }
}

TEST_F(Form, CreateRendersTheMixWithoutTheTimeEnvelopeAndRepaints)
{
    timeEnv.assign(timeEnv.size(), 0.0f);  // reset by Create before rendering
    const int wavePaints = view->wavePanel->paintCount();
    createSound("220");
    // The zeros written beforehand make this check count: without a reset by Create the value
    // would still be 0.
    EXPECT_EQ(timeEnv[10], 1.0f);
    // With the envelope at 1.0 throughout, applying it changes no sample, so the output has to
    // equal the mix exactly, without a tolerance.
    bool same = true;
    for (int k = 0; k < outWave.getCount(); ++k)
        same = same && outWave.data[k] == mixWave.data[k];
    EXPECT_TRUE(same) << "outWave is the mix itself";
    EXPECT_EQ(formWindow, static_cast<wxWindow*>(view->formWindow()));
    EXPECT_TRUE(waitUntil([&] { return view->wavePanel->paintCount() > wavePaints; }));

    startAfresh();
    createSound("5000");
    // A pitch of 5000 Hz is valid but has no partial below the limit, so the largest absolute
    // sample has to be exactly 0; a remainder of the 220 Hz sound would show here.
    float peak = 0.0f;
    for (int k = 0; k < outWave.getCount(); ++k)
        peak = std::max(peak, std::fabs(outWave.data[k]));
    EXPECT_EQ(peak, 0.0f) << "an empty series renders silence";
}

TEST_F(Form, TextThatIsNotANumberSaysSoAndKeepsThePitch)
{
    // The unreadable text leaves the stored pitch at 0, and Create goes on with it: first comes
    // the dialog about the number, then the pitch check refuses 0 and takes 220. One click thus
    // leads to two reports.
    createSound("abc");
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0], "Please enter a number.");
    EXPECT_EQ(view->message, warning) << "the pitch was still 0 from start-up";
    EXPECT_EQ(controlText(IDC_PITCH), "220");

    createSound("440");
    EXPECT_EQ(view->message, "") << "a good pitch clears the warning";
    // The dialog about abc is still on record; clearing it makes the single message counted below
    // belong to the empty box.
    dialogs().clear();
    createSound("");
    EXPECT_EQ(dialogs().messages.size(), 1u) << "an empty box is not a number";
    EXPECT_EQ(controlText(IDC_PITCH), "440");
    // Create ran in spite of the refused text, with the kept 440 Hz and its 11 multiples below
    // 5000.
    EXPECT_EQ(partials.count(), 11);
    EXPECT_EQ(view->message, "") << "the kept pitch is good: no warning";
}

TEST_F(Form, TheFailingItemStopsTheExchange)
{
    // The count box is read after the pitch, so the pitch is taken first.
    dynamic_cast<wxTextCtrl*>(formControl(IDC_PARTIAL_COUNT))->ChangeValue("many");
    // Create takes in the fields before it builds. 2500 is stored, then the count box fails; the
    // series is still built from the new pitch, and its count of 1 replaces the bad text in the
    // box.
    createSound("2500");
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0], "Please enter an integer.");
    EXPECT_EQ(partials.count(), 1);
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "1");

    // A bad pitch stops before the count box: its text is not even read.
    dialogs().clear();
    // 5 is a mark that would be lost if the member were written. The single message shows that the
    // exchange ended at the pitch, since the count box, which also holds bad text, would have
    // added its own.
    view->partialCount = 5;
    dynamic_cast<wxTextCtrl*>(formControl(IDC_PARTIAL_COUNT))->ChangeValue("many");
    dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH))->ChangeValue("x");
    // UpdateData(true) carries the controls' text into the view's members; false as its result
    // tells that an item was refused.
    EXPECT_FALSE(view->UpdateData(true));
    EXPECT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(view->partialCount, 5);
}

TEST_F(Form, CommandsWithoutAHandlerDoNothing)
{
    createSound("220");
    // These ids are sent like any menu command and have to pass without touching the 22 partials
    // of 220 Hz or opening a dialog.
    for (int id : {ID_NEXT_PANE, ID_PREV_PANE})
        runCommand(id);
    EXPECT_EQ(partials.count(), 22);
    EXPECT_TRUE(dialogs().titles.empty());
}

TEST_F(Form, TheShellHasItsBarsPanesAndToggles)
{
    CMainFrame* frame = mainFrame();
    wxToolBar* tools = frame->GetToolBar();
    EXPECT_EQ(tools->GetToolsCount(), 13u) << "ten buttons and three separators";
    // A -1 stands for a separator. Separators count as tools and take a position, so the 13
    // entries here match the toolbar's positions one for one.
    const int order[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, -1, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                         ID_EDIT_UNDO, ID_EDIT_REDO, -1, ID_FILE_PRINT, -1, ID_APP_ABOUT};
    for (size_t i = 0; i < std::size(order); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        if (order[i] < 0) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
        } else {
            EXPECT_EQ(tool->GetId(), order[i]) << i;
        }
    }
    EXPECT_EQ(tools->GetToolShortHelp(ID_FILE_OPEN), "Open");
    EXPECT_EQ(tools->GetToolLongHelp(ID_FILE_OPEN), "Open an existing document");

    wxStatusBar* status = frame->GetStatusBar();
    EXPECT_EQ(status->GetFieldsCount(), 5) << "message, instrument, CAP, NUM, SCRL";
    EXPECT_EQ(status->GetStatusText(0), "Ready");

    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_EQ(menus->GetMenuCount(), 5u);
    EXPECT_EQ(menus->GetMenuLabel(0), "&File");
    EXPECT_EQ(menus->GetMenuLabel(3), "&Sound");
    EXPECT_EQ(menus->GetMenuLabel(4), "&Help");
    // GetAccel gives null when the item's label names no key.
    EXPECT_EQ(menus->FindItem(ID_FILE_SAVE_AS)->GetAccel(), nullptr) << "Save As has no key";
    EXPECT_EQ(menus->FindItem(ID_APP_EXIT)->GetAccel(), nullptr) << "Exit has no key";
    EXPECT_EQ(menus->FindItem(ID_FILE_OPEN)->GetItemLabel(), "&Open...\tCtrl+O");
    EXPECT_EQ(menus->FindItem(ID_FILE_OPEN)->GetHelp(), "Open an existing document");

    // The toolbar is hidden and then shown again, so the shared frame ends as it began for the
    // tests that follow.
    runCommand(ID_VIEW_TOOLBAR);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // A menu's check marks are normally brought up to date when it is about to open. None is
    // opened here, so UpdateUI has to do it before IsChecked is asked.
    menus->GetMenu(2)->UpdateUI(frame);
    EXPECT_FALSE(tools->IsShown());
    EXPECT_FALSE(menus->IsChecked(ID_VIEW_TOOLBAR));
    runCommand(ID_VIEW_TOOLBAR);
    menus->GetMenu(2)->UpdateUI(frame);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_TRUE(menus->IsChecked(ID_VIEW_TOOLBAR));

    runCommand(ID_VIEW_STATUS_BAR);
    menus->GetMenu(2)->UpdateUI(frame);
    EXPECT_FALSE(status->IsShown());
    EXPECT_FALSE(menus->IsChecked(ID_VIEW_STATUS_BAR));
    runCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(status->IsShown());
}

TEST_F(Form, TheMessagePaneShowsPromptsWhilePointingAndReadyOtherwise)
{
    CMainFrame* frame = mainFrame();
    wxStatusBar* status = frame->GetStatusBar();
    // No menu is opened: the events one would send are built by hand and given to the frame, which
    // sets the message pane. The highlight event carries the id of the item whose help text should
    // appear.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ID_FILE_SAVE_AS);
    highlight.SetEventObject(frame);
    frame->ProcessWindowEvent(highlight);
    EXPECT_EQ(status->GetStatusText(0), "Save the active document with a new name");
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, frame->GetMenuBar()->GetMenu(0));
    closed.SetEventObject(frame);
    frame->ProcessWindowEvent(closed);
    EXPECT_EQ(status->GetStatusText(0), "Ready");

    wxToolBar* tools = frame->GetToolBar();
    tools->OnMouseEnter(ID_FILE_PRINT);
    EXPECT_EQ(status->GetStatusText(0), "Print the active document");
    // wxID_ANY in place of a tool's id tells the toolbar that the mouse has left the tools.
    tools->OnMouseEnter(wxID_ANY);
    EXPECT_EQ(status->GetStatusText(0), "Ready");
}

TEST_F(Form, TheLockPanesFollowTheKeys)
{
    wxStatusBar* status = mainFrame()->GetStatusBar();
    // xdotool presses the key on the display itself, so the lock changes for every program there.
    // The test needs that tool installed and both locks off at the start.
    ASSERT_EQ(std::system("xdotool key Caps_Lock"), 0);
    EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(2) == "CAP"; }));
    // The second press takes the lock off again. The waits use EXPECT, so a pane that fails to
    // follow does not end the test before this press and leave Caps Lock on for later tests.
    ASSERT_EQ(std::system("xdotool key Caps_Lock"), 0);
    EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(2).empty(); }));
    ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);
    EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(3) == "NUM"; }));
    ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);
    EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(3).empty(); }));
}

TEST_F(Form, TheAboutBoxShowsTheVersionWhatTheProgramDoesItsLicenceAndCopyright)
{
    runCommand(ID_APP_ABOUT);
    ASSERT_EQ(dialogs().titles.size(), 1u);
    EXPECT_EQ(dialogs().titles[0], "About Tonalis1");
    const auto& texts = dialogs().aboutTexts;
    const wxString expected[] = {"Tonalis1 Version 2.1", "An additive synthesizer: sounds drawn with the mouse.",
                                 "Free software under the MIT licence.",
                                 wxString::FromUTF8("Copyright \u00a9 2026 the Tonalis1 developers"), "OK"};
    // Each text is looked for anywhere in the box, so further lines or another arrangement do not
    // make the test fail.
    for (const wxString& text : expected)
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

TEST_F(Form, KeyboardShortcutsListsEveryRowAndEveryKeyOfTheMenus)
{
    runCommand(ID_HELP_SHORTCUTS);
    ASSERT_EQ(dialogs().titles.size(), 1u);
    EXPECT_EQ(dialogs().titles[0], "Keyboard Shortcuts");
    // Long lines wrap at word breaks.
    std::vector<wxString> texts = dialogs().aboutTexts;
    // Turning the line breaks back into blanks lets a wrapped line equal the full text of its row.
    for (wxString& text : texts)
        text.Replace("\n", " ");
    std::set<wxString> listedKeys;
    for (const Shortcut& row : keyboardShortcuts()) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), wxString::FromUTF8(row.keys)), texts.end()) << row.keys;
        EXPECT_NE(std::find(texts.begin(), texts.end(), wxString::FromUTF8(row.action)), texts.end()) << row.action;
        // A row may list several keys with commas between them; each is stored trimmed, for the
        // lookup of single keys below. The '\0' switches off wxSplit's escape character, a
        // backslash by default, so a backslash stays part of the text.
        for (const wxString& key : wxSplit(wxString::FromUTF8(row.keys), ',', '\0'))
            listedKeys.insert(key.Strip(wxString::both));
    }
    // Every key a menu item answers, in the menus' own words.
    auto spelled = [](const wxAcceleratorEntry& key) {
        // A key's own spelling may be Escape where the menu label says Esc, so the long form is
        // shortened before the lookup.
        wxString text = key.ToString();
        text.Replace("Escape", "Esc");
        return text;
    };
    // Missing keys are gathered first, so that a single failure names them all.
    std::vector<wxString> missing;
    wxMenuBar* menus = mainFrame()->GetMenuBar();
    for (size_t m = 0; m < menus->GetMenuCount(); ++m) {
        for (wxMenuItem* item : menus->GetMenu(m)->GetMenuItems()) {
            const wxVector<wxAcceleratorEntry>& extra = item->GetExtraAccels();
            std::vector<wxAcceleratorEntry> keys(extra.begin(), extra.end());
            // GetAccel creates a new entry that the caller has to delete, or gives null for an
            // item without a key; the unique_ptr covers both.
            if (std::unique_ptr<wxAcceleratorEntry> key{item->GetAccel()})
                keys.push_back(*key);
            for (const wxAcceleratorEntry& key : keys)
                if (!listedKeys.count(spelled(key)))
                    missing.push_back(spelled(key));
        }
    }
    EXPECT_TRUE(missing.empty()) << wxJoin(wxArrayString(missing.size(), missing.data()), ' ');
}

TEST_F(Form, WithoutASoundDevicePlayLoopAndTheirKeysSaySoInTheStatusBar)
{
    createSound("220");
    wxStatusBar* status = mainFrame()->GetStatusBar();
    // The test counts on running where there is no audio output; with a device present this text
    // would not appear.
    const wxString said = "No sound output device: Couldn't find any audio outputs";
    // The click is sent as an event straight to the button, with the button named as its source,
    // so no mouse has to move.
    auto clickPlay = [] {
        wxWindow* button = formControl(IDC_PLAY);
        wxCommandEvent click(wxEVT_BUTTON, IDC_PLAY);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    };
    auto key = [](int code, int modifiers) {
        // Captures by value, because code and modifiers no longer exist when the returned function
        // is called.
        return [=] {
            focusTheWindow();
            // A focused button normally takes Space as a press. With the focus on Create, the
            // Space case shows that the key asks for the sound instead.
            formControl(IDC_CREATE)->SetFocus();
            wxUIActionSimulator().Char(code, modifiers);
        };
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the Play button", clickPlay},
        {"Sound, Play", [] { runCommand(ID_SOUND_PLAY); }},
        {"F5", key(WXK_F5, wxMOD_NONE)},
        {"Space", key(WXK_SPACE, wxMOD_NONE)},
        {"Shift+F5", key(WXK_F5, wxMOD_SHIFT)},
    };
    for (const auto& [way, play] : ways) {
        // A readout takes the pane; leaving the panel gives it back.
        sendMouse(view->wavePanel, wxEVT_MOTION, 10, 10, false);
        sendMouse(view->wavePanel, wxEVT_LEAVE_WINDOW, 700, 10, false);
        // Without the return to Ready, the message of the previous way would still stand in the
        // pane, and the next way would pass without doing anything.
        ASSERT_EQ(status->GetStatusText(0), "Ready");
        play();
        EXPECT_TRUE(waitUntil([&] { return status->GetStatusText(0) == said; })) << way << ": " << status->GetStatusText(0);
    }
    mainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(mainFrame()->GetMenuBar()->IsChecked(ID_SOUND_LOOP)) << "Loop did not start";
    runCommand(ID_FILE_NEW);
    EXPECT_EQ(status->GetStatusText(0), "Ready") << "New starts afresh";
}

TEST_F(Form, PrintingPutsTheFourPanelsOnThePage)
{
    createSound("220");
    const std::filesystem::path page = scratchFile("page.ps");
    // A page left over from an earlier run would satisfy the check that the file exists.
    std::filesystem::remove(page);
    // This factory prints through wxWidgets' own PostScript code, whose file the test can read.
    // The setting holds for the whole program, and the library owns the object from here on.
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    wxPrintData data;
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(page.string());
    wxPrintDialogData dialogData(data);
    wxPrinter printer(&dialogData);
    // Print leaves the printout with its caller, hence the unique_ptr; the preview further down
    // takes over the two it is given and deletes them itself.
    std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
    // The false keeps the print dialog from opening, so the file mode and the file name set above
    // are used as they stand.
    ASSERT_TRUE(printer.Print(mainFrame(), printout.get(), false));
    ASSERT_TRUE(std::filesystem::exists(page));

    // Ghostscript's bounding box of what was drawn: a blank page has none.
    const std::string command = "gs -q -dBATCH -dNOPAUSE -sDEVICE=bbox '" + page.string() + "' 2>&1";
    // Ghostscript's bbox device reports on the error stream, so the command joins that stream to
    // the output which popen reads.
    FILE* gs = popen(command.c_str(), "r");
    ASSERT_NE(gs, nullptr);
    char line[256] = {};
    std::string box;
    while (std::fgets(line, sizeof line, gs) != nullptr)
        box += line;
    pclose(gs);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // sscanf matches from the very start of the text, so nothing may come before the box line; gs
    // runs with -q to keep its banner out. The four percent signs in the format stand for two in
    // the output.
    ASSERT_EQ(std::sscanf(box.c_str(), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4) << box;
    // The box is measured in points, 72 to the inch, so 200 is a little under three inches.
    EXPECT_GT(x1 - x0, 200);
    EXPECT_GT(y1 - y0, 200) << "the four panels stand one above the other";

    // The header names the design, and each panel's title is printed with it.
    const std::string postscript = fileBytes(page);
    // The titles are searched for as plain strings in the file. Parentheses enclose a string in
    // PostScript, so with them Spectrum and Pitch have to be printed as whole strings and not just
    // occur within other text.
    const std::string wanted[] = {"Untitled", "220 Hz, 22 partials", "Waveform and time envelope", "(Spectrum)",
                                  "Spectral end envelope", "(Pitch)", "5 kHz"};
    for (const std::string& text : wanted)
        EXPECT_NE(postscript.find(text), std::string::npos) << text;

    // The preview takes one printout to show and a second one to print from, so each needs an
    // object of its own.
    wxPrintPreview preview(view->OnCreatePrintout(), view->OnCreatePrintout(), &dialogData);
    EXPECT_TRUE(preview.IsOk());
    EXPECT_EQ(preview.GetMaxPage(), 1);
}

TEST_F(Form, SettingsLiveInTheXdgFolder)
{
    // Get(false) does not create a configuration on demand, so null would mean that none had been
    // set up by now.
    wxConfigBase* settings = wxConfigBase::Get(false);
    ASSERT_NE(settings, nullptr);
    // Settings may so far exist in memory only; Flush writes them out before the folder is looked
    // for on disk.
    settings->Flush();
    const char* folder = std::getenv("XDG_CONFIG_HOME");
    // Ends the test when the variable is not set, before a path is built from a null pointer.
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder) / "Tonalis1"));
}
