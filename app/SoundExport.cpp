#include "SoundExport.h"

#include "Exchange.h"
#include "FileDialogs.h"
#include "SoundFile.h"

#include <wx/filedlg.h>

#include <algorithm>

namespace {

// Every sound file type, in the dialog's order.
wxString soundFilter()
{
    wxString filter;
    for (const SoundFileType& type : soundFileTypes()) {
        const wxString extension(type.extension.data(), type.extension.size());
        if (!filter.empty())
            filter += "|";
        filter += wxString(type.description.data(), type.description.size()) + " (*." + extension + ")|*." + extension;
    }
    return filter;
}

}  // namespace

void exportSoundWithDialog(wxWindow* parent, const Wave1& sound, const std::function<bool()>& awaitSound)
{
    wxFileDialog dialog(parent, "Export Sound", wxString(), wxString(), soundFilter(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::filesystem::path typed = fileSystemPath(dialog.GetPath());
    const auto types = soundFileTypes();
    const size_t picked = static_cast<size_t>(std::max(dialog.GetFilterIndex(), 0));
    try {
        const SoundFileChoice choice = chooseSoundFile(typed, types[std::min(picked, types.size() - 1)].format);
        // The dialog asked about the name as typed; one that has only now
        // got its extension is asked about here.
        if (choice.path != typed && std::filesystem::exists(choice.path) && !askToReplace(parent, choice.path))
            return;
        // The sound of the design as it stands, not the one before the edit.
        if (!awaitSound())
            return;
        writeSoundFile(choice.path, sound, choice.format);
    } catch (const std::exception& error) {
        showMessage(parent, wxString::FromUTF8(error.what()));
    }
}
