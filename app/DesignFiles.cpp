/*
 * Connects the file dialogs, the patch reader and writer, and the form. The member functions
 * settle which file is meant and whether unsaved changes may go, then leave the reading or writing
 * to the form. The free functions below them do the actual file access and turn a patch error into
 * a message box and an empty or false result. An empty path stands for a cancelled dialog
 * throughout.
 */
#include "DesignFiles.h"

#include "DesignFileSink.h"
#include "Exchange.h"
#include "FileDialogs.h"

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

const char* const patchFilter = "Tonalis files(.tnw)|*.tnw";

// The file the user confirms in the Save As (`saving`) or the Open dialog,
// empty when cancelled. Save As offers the design's own file, `current`.
wxString askDesignPath(wxWindow* parent, bool saving, const wxString& current)
{
    const long style = saving ? wxFD_SAVE : wxFD_OPEN;
    wxFileDialog dialog(parent, saving ? "Save As" : "Open", wxString(),
                        saving ? wxFileName(current).GetFullName() : wxString(), patchFilter, style);
    // The dialog was given the bare file name, so the folder has to be set separately.
    if (saving && !current.empty())
        dialog.SetDirectory(wxFileName(current).GetPath());
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return saving ? withDefaultExtension(dialog.GetPath(), "tnw") : patchPathToOpen(dialog.GetPath());
}

}  // namespace

wxString patchPathToOpen(const wxString& typed)
{
    // With "song" typed, an existing file "song" is opened under just that name; only otherwise
    // does the default extension come into play.
    if (!typed.empty() && wxFileName::FileExists(typed))
        return typed;
    return withDefaultExtension(typed, "tnw");
}

std::optional<Patch> readDesign(wxWindow* parent, const wxString& path)
{
    // Only these two exception types become a box and an empty result; others pass on to the
    // caller.
    try {
        return readPatchFile(fileSystemPath(path));
    } catch (const PatchOpenError&) {
        showMessage(parent, "File not found");
    } catch (const PatchError& error) {
        showMessage(parent, wxString::FromUTF8(error.what()));
    }
    return std::nullopt;
}

bool writeDesign(wxWindow* parent, const wxString& path, const Patch& design)
{
    try {
        writePatchFile(fileSystemPath(path), design);
        return true;
    } catch (const std::exception& error) {
        showMessage(parent, wxString::FromUTF8(error.what()));
        return false;
    }
}

DesignFiles::DesignFiles(wxWindow* parent, wxDocument& document, DesignFileSink& form)
    : parent(parent), document(document), form(form)
{
}

wxString DesignFiles::askPath(bool saving)
{
    return askDesignPath(parent, saving, document.GetFilename());
}

void DesignFiles::saveAs()
{
    // A cancelled dialog does nothing: writing to the last file instead would
    // overwrite a file the user did not choose this time.
    const wxString path = askPath(true);
    if (path.empty())
        return;
    savePath = path;
    form.savePatchTo(savePath);
}

bool DesignFiles::saveToDocument()
{
    const wxString current = document.GetFilename();
    if (!current.empty())
        return form.savePatchTo(current);
    const wxString path = askPath(true);
    if (path.empty())
        return false;
    // Set before the write, so it names the chosen file even when writing fails. Saving to a file
    // the design already has leaves it alone.
    savePath = path;
    return form.savePatchTo(savePath);
}

void DesignFiles::open()
{
    const wxString path = askPath(false);
    if (path.empty())
        return;
    // False when the user cancels the question, and then loadPath and the design stay as they
    // were.
    if (!document.OnSaveModified())
        return;
    loadPath = path;
    // Only a file that really loaded enters the recent-file list.
    if (form.loadPatchFrom(loadPath))
        document.GetDocumentManager()->AddFileToHistory(loadPath);
}

void DesignFiles::openCopy(const wxString& path)
{
    if (document.OnSaveModified())
        form.loadCopyFrom(path);
}
