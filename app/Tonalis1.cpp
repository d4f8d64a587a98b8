/*
 * Starts the program and winds it down. wxApp::OnInit() parses the command line, so fileToOpen is
 * already set when the rest of OnInit() builds the document manager, the template, the frame and
 * the first document. The recent-file list is read from the settings at the start and written back
 * in OnExit().
 */
#include "Tonalis1.h"

#include "AboutDlg.h"
#include "CommandIds.h"
#include "MainFrm.h"
#include "ShortcutsDlg.h"
#include "SingleDocManager.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#if wxUSE_CONFIG && !defined(__WXMSW__)
#include <wx/fileconf.h>
#endif

namespace {
// Part of the registry path on Windows: with another value, settings stored earlier are no longer
// found.
const char* const settingsVendor = "Local AppWizard-Generated Applications";
}

bool CTonalis1App::OnInit()
{
    // Both names are set first because useSettings() derives the place of the settings from them.
    SetAppName("Tonalis1");
    SetVendorName(settingsVendor);
    if (!wxApp::OnInit())
        return false;
    useSettings();

    docManager = new SingleDocManager;
    docManager->Initialize();
    // The template registers itself with the manager, which owns and deletes it, so no pointer is
    // kept.
    new wxDocTemplate(docManager, "Tonalis1", "*.tnw", wxString(), "tnw", "Tonalis1.Document", "Tonali Document",
                      wxCLASSINFO(CTonalis1Doc), wxCLASSINFO(CTonalis1View));

    auto* frame = new CMainFrame(docManager);
    // Must come before the first document: the view's OnCreate() finds its frame through
    // GetTopWindow() and fails without it.
    SetTopWindow(frame);
    docManager->FileHistoryLoad(*wxConfigBase::Get());
    if (docManager->CreateDocument(wxString(), wxDOC_NEW) == nullptr)
        return false;
    Bind(wxEVT_MENU, &CTonalis1App::OnAppAbout, this, ID_APP_ABOUT);
    Bind(wxEVT_MENU, &CTonalis1App::OnShortcuts, this, ID_HELP_SHORTCUTS);
    frame->Show(true);
    // A file named on the command line opens as a patch; one the reader
    // refuses says why and leaves the new untitled design in place.
    if (!fileToOpen.empty())
        docManager->CreateDocument(fileToOpen, wxDOC_SILENT);
    return true;
}

void CTonalis1App::useSettings()
{
#if wxUSE_CONFIG && !defined(__WXMSW__)
    // Without a registry the settings go to the XDG folder,
    // $XDG_CONFIG_HOME/Tonalis1/Tonalis1.conf. wx does not create the
    // folder and would complain about it at exit.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxFileName file(wxStandardPaths::Get().GetUserConfigDir() + "/" + GetAppName(), GetAppName() + ".conf");
    wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Becomes the global settings object, which the wxConfigBase::Get() calls for the recent files
    // then return.
    wxConfigBase::Set(new wxFileConfig(GetAppName(), GetVendorName(), file.GetFullPath(), wxString(),
                                       wxCONFIG_USE_LOCAL_FILE));
#else
    // HKEY_CURRENT_USER\Software\Local AppWizard-Generated Applications\Tonalis1
    wxConfigBase::Get();
#endif
}

void CTonalis1App::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddParam("patch file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CTonalis1App::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // Made absolute against the current folder: "bell.tnw" given in /music becomes
    // "/music/bell.tnw".
    if (parser.GetParamCount() > 0)
        fileToOpen = wxFileName(parser.GetParam(0)).GetAbsolutePath();
    return wxApp::OnCmdLineParsed(parser);
}

void CTonalis1App::OnAppAbout(wxCommandEvent&)
{
    CAboutDlg about(GetTopWindow());
    about.ShowModal();
}

void CTonalis1App::OnShortcuts(wxCommandEvent&)
{
    ShortcutsDlg shortcuts(GetTopWindow());
    shortcuts.ShowModal();
}

int CTonalis1App::OnExit()
{
    if (docManager != nullptr) {
        // Saved before wxApp::OnExit(), which deletes the settings object; false keeps Get() from
        // creating one just for this.
        if (wxConfigBase* settings = wxConfigBase::Get(false))
            docManager->FileHistorySave(*settings);
        delete docManager;
        docManager = nullptr;
    }
    return wxApp::OnExit();
}
