#pragma once

#include <wx/app.h>
#include <wx/string.h>

class wxDocManager;

// The application: settings, the recent-file list, the one document with
// its frame and form, and the command line (a patch file to open).
class CTonalis1App : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    wxDocManager* documentManager() const { return docManager; }

protected:
    void OnAppAbout(wxCommandEvent& event);
    void OnShortcuts(wxCommandEvent& event);

private:
    void useSettings();

    wxDocManager* docManager = nullptr;
    wxString fileToOpen;
};

wxDECLARE_APP(CTonalis1App);
