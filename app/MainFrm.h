#pragma once

#include <wx/docview.h>
#include <wx/timer.h>

// The main window: menu, toolbar and status bar around the form. The status
// bar's first pane shows "Ready" or the prompt of the pointed-at command; the
// other three show the lock keys.
class CMainFrame : public wxDocParentFrame {
public:
    explicit CMainFrame(wxDocManager* manager);

    // Shrinks the window so that its client area fits `formSize`; never grows it.
    void resizeToFit(const wxSize& formSize);
    // Shows the lock-key panes as the keys are now.
    void updateLockPanes();
    // What the program is busy with ("Rendering 42%"), shown in the message
    // pane beside the readout of the panel under the mouse; empty when idle.
    void setActivity(const wxString& text);
    // What the live instrument does: the keys' range and the notes that
    // sound ("Keys C3–B4: C3 E3 G3"), in a pane of its own; "" for nothing.
    void setInstrumentState(const wxString& text);
    // Says something once in the message pane, until the next readout.
    void tell(const wxString& text);

protected:
    bool OnCreate();

    void OnViewToolbar(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnUpdateViewToolbar(wxUpdateUIEvent& event);
    void OnUpdateViewStatusBar(wxUpdateUIEvent& event);
    void OnUpdateNoHandler(wxUpdateUIEvent& event);
    void OnPanelReadout(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnUpdateRecentFile(wxUpdateUIEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnAppExit(wxCommandEvent& event);

private:
    bool createToolBar();
    bool createStatusBar();
    void bindCommands();
    void showMessagePane();

    wxTimer lockTimer;
    wxString readout;   // where the mouse is over a panel
    wxString activity;
};
