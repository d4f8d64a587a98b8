#include "SingleDocManager.h"

#include "CommandIds.h"
#include "DesignFileSink.h"
#include "RecentFiles.h"

wxDocument* SingleDocManager::CreateDocument(const wxString& path, long flags)
{
    if (GetDocuments().IsEmpty())
        return wxDocManager::CreateDocument(path, flags);
    auto* document = static_cast<wxDocument*>(GetDocuments().GetFirst()->GetData());
    if (flags & wxDOC_NEW)
        return renewDocument(document);
    return openInDocument(document, path);
}

wxDocument* SingleDocManager::renewDocument(wxDocument* document)
{
    // Unsaved changes are asked about first; Cancel keeps everything.
    if (!document->OnSaveModified())
        return nullptr;
    if (auto* form = dynamic_cast<DesignFileSink*>(document->GetFirstView()))
        form->newDesign();
    return document;
}

wxDocument* SingleDocManager::openInDocument(wxDocument* document, const wxString& path)
{
    // Unsaved changes are asked about first. The reader shows why a file is
    // refused and leaves everything as it was.
    if (!document->OnSaveModified() || !document->OnOpenDocument(path))
        return nullptr;
    AddFileToHistory(path);
    return document;
}

wxFileHistory* SingleDocManager::OnCreateFileHistory()
{
    return new RecentFiles(recentFileCount, ID_FILE_MRU_FILE1);
}
