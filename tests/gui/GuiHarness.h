#pragma once

// Runs the application inside the test process on a virtual display and
// drives it with synthesised events. Every modal dialog is answered by
// DialogAnswers instead of waiting for a person.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class CMainFrame;
class wxDialog;
class CTonalis1View;
class wxWindow;

// Pumps the event loop until done() holds or the time runs out.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 3000);
void pumpEvents();

CMainFrame* mainFrame();
// Runs xdotool with these arguments on the test display, then pumps the events it caused.
void xdotool(const std::string& arguments);
// Sound > Play Keys, turned on or off as the menu's check item does.
void turnPlayKeys(bool on);
// The patch file named on the test program's command line, which the
// program opened at start; empty when none was named.
const wxString& startFile();
CTonalis1View* formView();
wxWindow* formControl(int id);

// What the dialogs showed, and what the next file dialogs answer.
struct DialogAnswers {
    std::vector<wxString> messages;       // texts of message boxes, in order
    std::vector<wxString> questions;      // texts of questions (yes / no, perhaps cancel), in order
    std::vector<int> questionAnswers;     // next questions: wxID_YES, wxID_NO or wxID_CANCEL (default wxID_NO)
    std::vector<wxString> titles;         // titles of every dialog shown
    std::vector<wxString> aboutTexts;     // static texts and buttons of the About box
    std::vector<wxString> filePaths;      // next file dialogs: a path, or "" to cancel
    std::vector<long> fileStyles;         // styles of the file dialogs shown
    std::vector<wxString> fileWildcards;
    std::vector<int> fileTypes;           // next file dialogs: the file type picked (default the first)
    std::vector<bool> escapedWaits;       // next waits for a render: Esc pressed in it, or (the default)
                                          // left to run until the render is over
    int waits = 0;                        // waits for a render shown
    // Answers any other dialog (its settings made, OK or Cancel) when set;
    // otherwise its texts are collected and it is answered OK.
    std::function<int(wxDialog&)> otherDialog;
    void clear();
};
DialogAnswers& dialogs();

// Mouse input straight to a window's handlers, as the toolkit would send it.
void sendMouse(wxWindow* window, int type, int x, int y, bool leftDown);
void press(wxWindow* window, int x, int y);
void drag(wxWindow* window, int x, int y);
void release(wxWindow* window, int x, int y);
// A whole stroke: a press at the first point, a drag through each later
// one, and the release where the last one is.
void stroke(wxWindow* window, std::initializer_list<wxPoint> points);
void rightClick(wxWindow* window, int x, int y);

// Real keys go to the window the X server focuses: a click on an empty spot
// of the form gives it the focus.
void focusTheWindow();

// A menu, toolbar or key command, routed as the frame routes it.
void runCommand(int id);
// Back to the start-up design: File New, its question answered "Don't Save";
// the dialogs' record starts empty.
void startAfresh();
// A file of that name in a folder the tests of this run share and may
// overwrite; it goes when the run ends.
std::filesystem::path scratchFile(const std::string& name);

// Types the pitch and presses "Create".
void createSound(const wxString& pitchText);
wxString controlText(int id);
// The message line as it reads: the label wraps its words at line breaks.
wxString shownMessage();
