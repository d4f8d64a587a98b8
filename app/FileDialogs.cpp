/*
 * Helpers around the file dialogs: path conversion, a default extension and the question before
 * replacing a file.
 */
#include "FileDialogs.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

std::filesystem::path fileSystemPath(const wxString& path)
{
    // The path copies the converted name, whose buffer may be gone after this statement.
    return std::filesystem::path(path.fn_str().data());
}

wxString withDefaultExtension(const wxString& path, const wxString& extension)
{
    wxFileName name(path);
    // An empty path stays empty rather than becoming a bare extension.
    if (!path.empty() && !name.HasExt())
        name.SetExt(extension);
    return name.GetFullPath();
}

bool askToReplace(wxWindow* parent, const std::filesystem::path& path)
{
    const wxString name = wxString(path.filename().string().c_str(), wxConvFile);
    const wxString text = wxString::FromUTF8("A file named \u201c") + name +
                          wxString::FromUTF8("\u201d already exists. Do you want to replace it?");
    // No is the default button, so a hasty Enter keeps the file.
    wxMessageDialog question(parent, text, "Tonalis1", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    question.SetYesNoLabels("Replace", "Cancel");
    return question.ShowModal() == wxID_YES;
}
