#pragma once

#include <wx/dialog.h>

// "Keyboard Shortcuts": the table of Shortcuts.h, keys in bold beside what
// they do, and OK.
class ShortcutsDlg : public wxDialog {
public:
    explicit ShortcutsDlg(wxWindow* parent);
};
