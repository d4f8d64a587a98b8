/*
 * Keeps the recent-file entries at a fixed place in the menu and the stored list in step with
 * them. The base class maintains the list itself; each change then rebuilds the entries through
 * refreshMenu, and additions and removals are also saved by remember.
 */
#include "RecentFiles.h"

#include <wx/config.h>
#include <wx/menu.h>

// The base class is not told of the menu, so it adds no entries of its own.
void RecentFiles::UseMenu(wxMenu* menu)
{
    fileMenu = menu;
    refreshMenu();
}

void RecentFiles::AddFileToHistory(const wxString& file)
{
    wxFileHistory::AddFileToHistory(file);
    refreshMenu();
    remember();
}

void RecentFiles::RemoveFileFromHistory(size_t i)
{
    wxFileHistory::RemoveFileFromHistory(i);
    refreshMenu();
    remember();
}

void RecentFiles::remember()
{
    // Written at once, so that the list outlives a crash or a killed session.
    if (wxConfigBase* settings = wxConfigBase::Get(false)) {
        Save(*settings);
        settings->Flush();
    }
}

void RecentFiles::Load(const wxConfigBase& config)
{
    wxFileHistory::Load(config);
    refreshMenu();
}

void RecentFiles::refreshMenu()
{
    if (fileMenu == nullptr)
        return;
    const int firstId = GetBaseId();
    // The entries, or the placeholder, sit where the first of them is now.
    size_t position = 0;
    if (!fileMenu->FindChildItem(firstId, &position))
        return;
    // Goes through every possible id, not just GetCount(), because the list may have shrunk since
    // the last rebuild.
    for (int i = 0; i < GetMaxFiles(); ++i)
        if (fileMenu->FindChildItem(firstId + i) != nullptr)
            fileMenu->Destroy(firstId + i);
    if (GetCount() == 0) {
        fileMenu->Insert(position, firstId, "Recent File", "Open this document");
        fileMenu->Enable(firstId, false);
        return;
    }
    for (size_t i = 0; i < GetCount(); ++i) {
        wxString path = GetHistoryFile(i);
        // A single & would mark a mnemonic; doubled, it shows as itself.
        path.Replace("&", "&&");
        fileMenu->Insert(position + i, firstId + static_cast<int>(i), wxString::Format("&%zu %s", i + 1, path), "Open this document");
    }
}
