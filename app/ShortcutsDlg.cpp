/*
 * Lays out the shortcut table as two columns of static text above an OK button, which closes the
 * dialog through its standard id.
 */
#include "ShortcutsDlg.h"

#include "Shortcuts.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ShortcutsDlg::ShortcutsDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Keyboard Shortcuts")
{
    // The sizer fills row by row, so each shortcut has to add exactly two cells.
    auto* table = new wxFlexGridSizer(2, wxSize(16, 4));
    for (const Shortcut& shortcut : keyboardShortcuts()) {
        auto* keys = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(shortcut.keys));
        keys->SetFont(keys->GetFont().Bold());
        table->Add(keys);
        auto* action = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(shortcut.action));
        // Wrapped before SetSizerAndFit measures the text, or long actions would widen the dialog.
        action->Wrap(420);
        table->Add(action);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(table, wxSizerFlags().Border(wxALL, 12));
    column->Add(new wxButton(this, wxID_OK, "OK"), wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, 12));
    SetSizerAndFit(column);
    CentreOnParent();
}
