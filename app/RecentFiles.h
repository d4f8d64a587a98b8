#pragma once

#include <wx/filehistory.h>

// The recent-file list, shown in the File menu where its "Recent File"
// placeholder stands (wx's own list would go to the end of the menu, below
// Exit). With no files the placeholder shows, greyed. The settings keep the
// list from one run to the next.
class RecentFiles : public wxFileHistory {
public:
    RecentFiles(size_t maxFiles, wxWindowID firstId) : wxFileHistory(maxFiles, firstId) {}

    // The menu that holds the placeholder; its entries are kept in step.
    void UseMenu(wxMenu* menu) override;
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void Load(const wxConfigBase& config) override;
    void AddFilesToMenu() override { refreshMenu(); }
    void AddFilesToMenu(wxMenu*) override { refreshMenu(); }

private:
    void refreshMenu();
    void remember();
    wxMenu* fileMenu = nullptr;
};
