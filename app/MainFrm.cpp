/*
 * Builds the main window from the loaded resources, routes its commands and keeps the status bar
 * current. The constructor runs OnCreate, which loads the resources, sets up the menu, toolbar and
 * status bar, and binds the handlers last. The readout, activity and notice are stored separately,
 * and showMessagePane composes the message pane from them whenever one changes. tell() writes to
 * the pane without storing anything, so its text lasts only until the pane is next written. The
 * lock panes are refreshed by a LockKeyWatch or, where that cannot watch, by a timer.
 */
#include "MainFrm.h"

#include "CommandIds.h"
#include "CurvePanel.h"
#include "LockKeys.h"
#include "Resources.h"
#include "Trace.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

namespace {

// Pane indices from left to right. paneCount has to stay last, since it sizes the width and style
// arrays.
enum StatusPane { messagePane, instrumentPane, capsPane, numPane, scrollPane, paneCount };

// A generous first size, so that fitting the form only ever shrinks it.
wxSize initialFrameSize()
{
    // The client area leaves out taskbars and docks. One of 1366 x 728 gives a frame of 1000 x
    // 728.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    return wxSize(std::min(1000, screen.width), std::min(1000, screen.height));
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, "Tonalis1", wxDefaultPosition, initialFrameSize()),
      lockTimer(this)
{
    OnCreate();
}

// Defined here because the header only forward-declares LockKeyWatch, and unique_ptr needs the
// complete type to delete it.
CMainFrame::~CMainFrame() = default;

bool CMainFrame::OnCreate()
{
    // Has to come first: the icons, the menu bar and the toolbar below are all looked up in what
    // this loads.
    loadResources();
    SetIcons(applicationIcons());
    wxMenuBar* menuBar = wxXmlResource::Get()->LoadMenuBar("128");
    SetMenuBar(menuBar);
    // Menu 0 has to be the one with the recent-file placeholder, because RecentFiles looks there
    // for the place to put its entries.
    m_docManager->FileHistoryUseMenu(menuBar->GetMenu(0));
    if (!createToolBar()) {
        debugTrace("Failed to create toolbar\n");
        return false;
    }
    if (!createStatusBar()) {
        debugTrace("Failed to create status bar\n");
        return false;
    }
    bindCommands();
    return true;
}

bool CMainFrame::createToolBar()
{
    wxToolBar* toolBar = wxXmlResource::Get()->LoadToolBar(this, "128");
    if (toolBar == nullptr)
        return false;
    SetToolBar(toolBar);
    return true;
}

bool CMainFrame::createStatusBar()
{
    wxStatusBar* statusBar = CreateStatusBar(paneCount);
    if (statusBar == nullptr)
        return false;
    // A width of -1 takes what the fixed panes leave: they use 200 + 3 * 40 = 320 pixels, so a bar
    // 1000 wide leaves about 680 for messages.
    const int widths[paneCount] = {-1, 200, 40, 40, 40};
    const int styles[paneCount] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
    statusBar->SetStatusWidths(paneCount, widths);
    statusBar->SetStatusStyles(paneCount, styles);
    SetStatusBarPane(messagePane);
    SetStatusText("Ready", messagePane);
    // Filled once by hand, since the watch reports only changes and the timer first fires after
    // its interval.
    updateLockPanes();
    lockWatch = std::make_unique<LockKeyWatch>([this] { updateLockPanes(); });
    if (!lockWatch->watching()) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { updateLockPanes(); });
        lockTimer.Start(250);
    }
    return true;
}

void CMainFrame::bindCommands()
{
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolbar, this, ID_VIEW_TOOLBAR);
    Bind(wxEVT_MENU, &CMainFrame::OnViewStatusBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewToolbar, this, ID_VIEW_TOOLBAR);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewStatusBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_MENU, &CMainFrame::OnAppExit, this, ID_APP_EXIT);
    // Both ends of the range are included, hence the - 1. OnRecentFile turns the id back into an
    // index.
    Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + recentFileCount - 1);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateRecentFile, this, ID_FILE_MRU_FILE1);

    // Commands that nothing in the program carries out show disabled. The
    // document manager, view and document see update events before the frame,
    // so a handler added there later takes over.
    for (int id : {ID_NEXT_PANE, ID_PREV_PANE})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNoHandler, this, id);
    Bind(EVT_PANEL_READOUT, &CMainFrame::OnPanelReadout, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);

    // Keys with no menu item of their own; the menu carries the others.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE),
        wxAcceleratorEntry(wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE),
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

void CMainFrame::resizeToFit(const wxSize& formSize)
{
    const wxSize client = GetClientSize();
    // Each axis is limited on its own: a client area of 1000 x 700 and a form of 800 x 900 give
    // 800 x 700.
    const wxSize fitted(std::min(client.x, formSize.x), std::min(client.y, formSize.y));
    if (fitted != client)
        SetClientSize(fitted);
}

void CMainFrame::updateLockPanes()
{
    wxStatusBar* statusBar = GetStatusBar();
    if (statusBar == nullptr)
        return;
    auto show = [statusBar](int pane, LockKey key, const char* text) {
        const wxString wanted = isLockOn(key) ? text : "";
        // Written only on a change, so that polling four times a second does not keep redrawing
        // the panes.
        if (statusBar->GetStatusText(pane) != wanted)
            statusBar->SetStatusText(wanted, pane);
    };
    show(capsPane, LockKey::caps, "CAP");
    show(numPane, LockKey::num, "NUM");
    show(scrollPane, LockKey::scroll, "SCRL");
}

void CMainFrame::OnViewToolbar(wxCommandEvent&)
{
    if (wxToolBar* toolBar = GetToolBar()) {
        toolBar->Show(!toolBar->IsShown());
        // Showing or hiding the bar does not lay out the frame again; the size event makes it give
        // the space to the form or take it back.
        SendSizeEvent();
    }
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&)
{
    if (wxStatusBar* statusBar = GetStatusBar()) {
        statusBar->Show(!statusBar->IsShown());
        SendSizeEvent();
    }
}

void CMainFrame::OnUpdateViewToolbar(wxUpdateUIEvent& event)
{
    event.Check(GetToolBar() != nullptr && GetToolBar()->IsShown());
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event)
{
    event.Check(GetStatusBar() != nullptr && GetStatusBar()->IsShown());
}

// Runs before the focused control gets the key. Returning without Skip() swallows the key; Skip()
// at the end lets the others through.
void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    wxWindow* focus = wxWindow::FindFocus();
    // Enter is Create's key in the pitch box only. A button keeps the focus
    // while the panels are drawn on, and GTK would press it on Enter: after
    // a click on Create that would build a new series over the drawing.
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && (focus == nullptr || focus->GetId() != IDC_PITCH))
        return;
    // Space plays and stops, except where it is typed: in a text box.
    const bool typing = dynamic_cast<wxTextCtrl*>(focus) != nullptr;
    // With no focus the cast above yields null, so Space still plays. Space with Ctrl, Shift or
    // Alt held is passed on.
    if (key == WXK_SPACE && event.GetModifiers() == wxMOD_NONE && !typing) {
        // Sent as a menu command, so that Space takes the same route as the menu item with this
        // id.
        wxCommandEvent command(wxEVT_MENU, ID_SOUND_PLAY_OR_STOP);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
        return;
    }
    event.Skip();
}

void CMainFrame::OnPanelReadout(wxCommandEvent& event)
{
    readout = event.GetString();
    // A real readout drops the notice for good. An empty one, with nothing pointed at, keeps it,
    // so the notice can show again.
    if (!readout.empty())
        notice.clear();
    showMessagePane();
}

void CMainFrame::reportNoSoundOutput(const std::string& reason)
{
    // The text is built before queuing, as `reason` may be gone by the time the main thread runs
    // the lambda. Only there are `notice` and the status bar touched.
    const wxString text = "No sound output device: " + wxString::FromUTF8(reason);
    CallAfter([this, text] {
        notice = text;
        showMessagePane();
    });
}

void CMainFrame::showNotice(const wxString& text)
{
    notice = text;
    showMessagePane();
}

void CMainFrame::clearNotice()
{
    notice.clear();
    showMessagePane();
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show)
{
    // The base class puts back the text it saved when the prompt appeared. That may be out of date
    // by now, so the pane is composed afresh once the prompt goes.
    wxDocParentFrame::DoGiveHelp(text, show);
    if (!show)
        showMessagePane();
}

void CMainFrame::setActivity(const wxString& text)
{
    activity = text;
    showMessagePane();
}

void CMainFrame::setInstrumentState(const wxString& text)
{
    if (wxStatusBar* statusBar = GetStatusBar())
        statusBar->SetStatusText(text, instrumentPane);
}

void CMainFrame::tell(const wxString& text)
{
    if (wxStatusBar* statusBar = GetStatusBar())
        statusBar->SetStatusText(text, messagePane);
}

void CMainFrame::showMessagePane()
{
    wxStatusBar* statusBar = GetStatusBar();
    if (statusBar == nullptr)
        return;
    // Readout and activity share the pane, and the notice shows only when both are empty. Activity
    // "Rendering 42%" alone stands by itself; with a readout it follows after a gap.
    wxString text = readout;
    if (!activity.empty())
        text = text.empty() ? activity : text + "      " + activity;
    // With nothing to say the pane goes back to the frame's own word.
    if (text.empty())
        text = notice.empty() ? wxString("Ready") : notice;
    statusBar->SetStatusText(text, messagePane);
}

void CMainFrame::OnUpdateNoHandler(wxUpdateUIEvent& event)
{
    event.Enable(false);
}

void CMainFrame::OnUpdateRecentFile(wxUpdateUIEvent& event)
{
    wxFileHistory* history = m_docManager->GetFileHistory();
    event.Enable(history != nullptr && history->GetCount() > 0);
}

void CMainFrame::OnRecentFile(wxCommandEvent& event)
{
    wxFileHistory* history = m_docManager->GetFileHistory();
    // The first id gives index 0, the third gives 2. The check against the count below covers ids
    // in the bound range that have no file behind them.
    const size_t index = static_cast<size_t>(event.GetId() - ID_FILE_MRU_FILE1);
    if (history == nullptr || index >= history->GetCount())
        return;
    // A file that is missing or refused says so in a box and stays listed.
    m_docManager->CreateDocument(history->GetHistoryFile(index), wxDOC_SILENT);
}

void CMainFrame::OnAppExit(wxCommandEvent&)
{
    // Close() rather than Destroy(), so that the close event is sent and the document manager can
    // ask about unsaved changes or stop the exit.
    Close();
}
