#pragma once

// What the window's file dialogs share: the chosen name as the file system
// takes it, the extension a typed name is given when it has none, and the
// question before replacing a file that the dialog did not ask about.

#include <wx/string.h>

#include <filesystem>

class wxWindow;

// The name a dialog gives, in the bytes the file system names the file by.
std::filesystem::path fileSystemPath(const wxString& path);

// The extension appended to a chosen name that has none.
wxString withDefaultExtension(const wxString& path, const wxString& extension);

// Asks whether to replace the file at `path`, which exists: a name that got
// its extension only after the dialog had asked about the name as typed.
bool askToReplace(wxWindow* parent, const std::filesystem::path& path);
