#pragma once

#include <wx/dialog.h>

// "About Tonalis1": the icon, the version, what the program does, its
// licence and copyright, and OK.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
