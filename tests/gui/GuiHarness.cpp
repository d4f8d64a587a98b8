/*
 * Hosts the wxWidgets application inside a GoogleTest process. main gives the run a throwaway home
 * folder, starts the toolkit by hand, waits until the panels have painted, runs the tests and
 * takes the application down. It never enters the application's main loop: events move when a
 * helper calls pumpEvents or waitUntil, while synthesised commands and mouse events reach their
 * handlers before the sending call returns. Modal dialogs pass through AnsweringHook, which
 * records what they show and takes replies from the shared DialogAnswers, so a test queues its
 * replies before the command that opens the dialog.
 */
#include "GuiHarness.h"

#include "CommandIds.h"
#include "CommandLineArguments.h"
#include "Env.h"
#include "FD.h"
#include "Pitch.h"
#include "TD.h"
#include "MainFrm.h"
#include "RenderWait.h"
#include "Tonalis1.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

wxIMPLEMENT_APP_NO_MAIN(CTonalis1App);

void pumpEvents()
{
    wxTheApp->ProcessPendingEvents();
    // With true, a yield inside another yield returns quietly instead of raising an assertion.
    wxTheApp->Yield(true);
}

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the clock, so it is tried at least once even with 0 ms, and
    // one that came true during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

CMainFrame* mainFrame()
{
    return dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
}

void xdotool(const std::string& arguments)
{
    // ASSERT_EQ leaves only this function: after a failure the events are not pumped, yet the
    // calling test goes on. The text passes through the shell, so its quoting rules apply.
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    pumpEvents();
}

void turnPlayKeys(bool on)
{
    wxCommandEvent command(wxEVT_MENU, ID_SOUND_PLAY_KEYS);
    // wxCommandEvent::IsChecked reads this number, so the event carries the new state as a click
    // on a check item would.
    command.SetInt(on ? 1 : 0);
    command.SetEventObject(mainFrame());
    mainFrame()->ProcessWindowEvent(command);
}

CTonalis1View* formView()
{
    wxDocManager* manager = wxGetApp().documentManager();
    wxDocument* document = static_cast<wxDocument*>(manager->GetDocuments().GetFirst()->GetData());
    return dynamic_cast<CTonalis1View*>(document->GetFirstView());
}

wxWindow* formControl(int id)
{
    return formView()->formWindow()->FindWindow(id);
}

void DialogAnswers::clear()
{
    *this = DialogAnswers();
}

DialogAnswers& dialogs()
{
    static DialogAnswers answers;
    return answers;
}

namespace {

class AnsweringHook : public wxModalDialogHook {
protected:
    // wx calls this before a dialog is shown. Any result but wxID_NONE becomes ShowModal's result
    // and the dialog never appears; wxID_NONE lets it open as usual.
    int Enter(wxDialog* dialog) override
    {
        DialogAnswers& answers = dialogs();
        answers.titles.push_back(dialog->GetTitle());
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            // One of these bits is enough: a box with a Cancel or Yes/No choice is a question, a
            // box with only OK is a message.
            if (box->GetMessageDialogStyle() & (wxCANCEL | wxYES_NO))
                return answerQuestion(*box, answers);
            answers.messages.push_back(box->GetMessage());
            return wxID_OK;
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            answers.titles.back() = files->GetMessage();  // a file dialog's title
            return answerFileDialog(*files, answers);
        }
        if (auto* wait = dynamic_cast<RenderWait*>(dialog))
            return answerWait(*wait, answers);
        if (answers.otherDialog)
            return answers.otherDialog(*dialog);
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                answers.aboutTexts.push_back(text->GetLabel());
            else if (auto* button = dynamic_cast<wxButton*>(child))
                answers.aboutTexts.push_back(button->GetLabel());
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    static int answerQuestion(wxMessageDialog& box, DialogAnswers& answers)
    {
        answers.questions.push_back(box.GetMessage());
        if (answers.questionAnswers.empty())
            return wxID_NO;
        const int answer = answers.questionAnswers.front();
        // Each answer serves one question: with {wxID_YES} queued, the first question gets Yes and
        // the next falls back to No.
        answers.questionAnswers.erase(answers.questionAnswers.begin());
        return answer;
    }

    // The wait runs as it would for a person, who may press Esc in it.
    static int answerWait(RenderWait& wait, DialogAnswers& answers)
    {
        ++answers.waits;
        const bool escaped = !answers.escapedWaits.empty() && answers.escapedWaits.front();
        if (!answers.escapedWaits.empty())
            answers.escapedWaits.erase(answers.escapedWaits.begin());
        // Enter returns before the dialog's modal loop starts, so the key is posted with CallAfter
        // and arrives once the loop handles events.
        if (escaped)
            wait.CallAfter([&wait] {
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                escape.SetEventObject(&wait);
                wait.ProcessWindowEvent(escape);
            });
        return wxID_NONE;
    }

    static int answerFileDialog(wxFileDialog& files, DialogAnswers& answers)
    {
        answers.fileStyles.push_back(files.GetWindowStyle());
        answers.fileWildcards.push_back(files.GetWildcard());
        // An unplanned file dialog fails the test and is cancelled, so the run goes on instead of
        // hanging.
        if (answers.filePaths.empty()) {
            ADD_FAILURE() << "a file dialog nobody expected";
            return wxID_CANCEL;
        }
        const wxString path = answers.filePaths.front();
        answers.filePaths.erase(answers.filePaths.begin());
        if (path.empty())
            return wxID_CANCEL;
        // GTK's chooser takes a path in the background: wait until it shows.
        files.SetPath(path);
        waitUntil([&] { return files.GetPath() == path; }, 2000);
        // After the path: choosing a path makes GTK pick the first type that matches it.
        if (!answers.fileTypes.empty()) {
            const int type = answers.fileTypes.front();
            answers.fileTypes.erase(answers.fileTypes.begin());
            files.SetFilterIndex(type);
            waitUntil([&] { return files.GetFilterIndex() == type; }, 2000);
        }
        return wxID_OK;
    }
};

void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition, const wxString& message)
{
    // Reports the failure at the asserting line and returns, so the wx code carries on and no
    // assertion dialog opens.
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << function << ": " << condition << " " << message;
}

}  // namespace

void sendMouse(wxWindow* window, int type, int x, int y, bool leftDown)
{
    wxMouseEvent event(static_cast<wxEventType>(type));
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetLeftDown(leftDown);
    window->GetEventHandler()->ProcessEvent(event);
}

void press(wxWindow* window, int x, int y)
{
    sendMouse(window, wxEVT_LEFT_DOWN, x, y, true);
}

void drag(wxWindow* window, int x, int y)
{
    // Motion with the left button held is what wxMouseEvent::Dragging reports as a drag.
    sendMouse(window, wxEVT_MOTION, x, y, true);
}

void release(wxWindow* window, int x, int y)
{
    sendMouse(window, wxEVT_LEFT_UP, x, y, false);
}

void stroke(wxWindow* window, std::initializer_list<wxPoint> points)
{
    const wxPoint first = *points.begin();
    press(window, first.x, first.y);
    // The first point is the press, so {a, b, c} gives press a, drag b, drag c, release c; a
    // single point gives a press and release with no drag. The list must not be empty.
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        drag(window, point->x, point->y);
    const wxPoint last = *(points.end() - 1);
    release(window, last.x, last.y);
}

void rightClick(wxWindow* window, int x, int y)
{
    sendMouse(window, wxEVT_RIGHT_DOWN, x, y, false);
    sendMouse(window, wxEVT_RIGHT_UP, x, y, false);
}

void focusTheWindow()
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(formView()->formWindow()->ClientToScreen(wxPoint(8, 8)));
    mouse.MouseClick();
    // The condition never holds, so this simply pumps events for 100 ms while the X server
    // delivers the click and the focus change.
    waitUntil([] { return false; }, 100);
}

void runCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(mainFrame());
    mainFrame()->ProcessWindowEvent(event);
}

void startAfresh()
{
    dialogs().clear();
    runCommand(ID_FILE_NEW);
    // The first clear drops replies left by an earlier test, so File New's question gets the
    // default No; this one removes the records File New made.
    dialogs().clear();
}

std::filesystem::path scratchFile(const std::string& name)
{
    // In the run's own home folder: other checkouts may run these tests meanwhile.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "files";
    // HOME is the folder made by useScratchHome, so main's clean-up deletes these files too.
    std::filesystem::create_directories(folder);
    return folder / name;
}

void createSound(const wxString& pitchText)
{
    dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH))->ChangeValue(pitchText);
    wxWindow* button = formControl(IDC_CREATE);
    wxCommandEvent click(wxEVT_BUTTON, IDC_CREATE);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

wxString controlText(int id)
{
    wxWindow* control = formControl(id);
    if (auto* box = dynamic_cast<wxTextCtrl*>(control))
        return box->GetValue();
    return control->GetLabel();
}

wxString shownMessage()
{
    wxString text = controlText(IDC_MESSAGE);
    text.Replace("\n", " ");
    return text;
}

namespace {

// Settings of the test run go to a folder of its own, never the user's.
std::filesystem::path useScratchHome()
{
    char pattern[] = "/tmp/tonalis1-gui-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // The print dialog's D-Bus lookups stay quiet with only the file backend.
    std::filesystem::create_directories(home / "config" / "gtk-3.0");
    FILE* settings = std::fopen((home / "config" / "gtk-3.0" / "settings.ini").c_str(), "w");
    if (settings != nullptr) {
        std::fputs("[Settings]\ngtk-print-backends=file\n", settings);
        std::fclose(settings);
    }
    return home;
}

}  // namespace

namespace {
wxString fileNamedAtStart;
}

const wxString& startFile()
{
    return fileNamedAtStart;
}

int main(int argc, char** argv)
{
    // Takes the test flags it knows out of argc and argv, so for "--gtest_filter=A song" the value
    // at index 1 below is "song".
    testing::InitGoogleTest(&argc, argv);
    // What remains after the test flags goes to the program, as its command
    // line, converted as the program converts its own.
    CommandLineArguments arguments(argc, argv);
    if (arguments.count() > 1)
        fileNamedAtStart = wxString(arguments.values()[1]);
    const std::filesystem::path home = useScratchHome();
    setenv("NO_AT_BRIDGE", "1", 1);
    // Play finds no sound server and returns at once, whatever the machine
    // has; unless a private server was started for the tests that listen.
    if (std::getenv("TONALIS1_TEST_SOUND") == nullptr)
        setenv("PULSE_SERVER", (home / "no-sound-server").c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    wxSetAssertHandler(failOnAssert);
    wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxEntryStart(arguments.count(), arguments.values())) {
        std::fprintf(stderr, "gui tests: no display\n");
        return 1;
    }
    // wxEntryStart deletes the log target it finds when it succeeds; without a new one, wx would
    // create its own, which shows messages in dialogs.
    wxLog::SetActiveTarget(new wxLogStderr);
    AnsweringHook hook;
    // Registered before CallOnInit so that a dialog opened during start-up is answered too.
    hook.Register();
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "gui tests: the application did not start\n");
        return 1;
    }
    const bool shown = waitUntil([] {
        CTonalis1View* view = formView();
        return mainFrame()->IsShownOnScreen() && view->wavePanel != nullptr && view->wavePanel->isPainted() &&
               view->spectrumPanel->isPainted() && view->envPanel->isPainted() && view->pitchPanel->isPainted();
    }, 10000);
    // Let the first layout and exposures finish before counting any repaint.
    waitUntil([] { return false; }, 300);
    // Stays 1 when the tests never ran, so a window that failed to paint fails the run.
    int result = 1;
    if (shown)
        result = RUN_ALL_TESTS();
    else
        std::fprintf(stderr, "gui tests: the window never showed its panels\n");

    // With true the close cannot be vetoed. The frame is deleted later, from the event loop, hence
    // the wait for the top window to go.
    mainFrame()->Close(true);
    waitUntil([] { return wxTheApp->GetTopWindow() == nullptr; }, 3000);
    hook.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
