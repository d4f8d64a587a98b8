#include "TextBoxClipboard.h"

#include "CommandIds.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

namespace {

// The text box that has the keyboard focus, if a text box has it.
wxTextCtrl* focusedTextBox()
{
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
}

}  // namespace

TextBoxClipboard::TextBoxClipboard(wxFrame* frame)
{
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        frame->Bind(wxEVT_MENU, &TextBoxClipboard::onCommand, this, id);
        frame->Bind(wxEVT_UPDATE_UI, &TextBoxClipboard::onUpdate, this, id);
    }
}

void TextBoxClipboard::onCommand(wxCommandEvent& event)
{
    wxTextCtrl* box = focusedTextBox();
    if (box == nullptr)
        return;
    if (event.GetId() == ID_EDIT_CUT)
        box->Cut();
    else if (event.GetId() == ID_EDIT_COPY)
        box->Copy();
    else
        box->Paste();
}

void TextBoxClipboard::onUpdate(wxUpdateUIEvent& event)
{
    const wxTextCtrl* box = focusedTextBox();
    if (box == nullptr)
        event.Enable(false);
    else if (event.GetId() == ID_EDIT_CUT)
        event.Enable(box->CanCut());
    else if (event.GetId() == ID_EDIT_COPY)
        event.Enable(box->CanCopy());
    else
        // Not CanPaste(): it asks the X server for the clipboard's contents,
        // and this runs whenever the window is idle. Pasting nothing does
        // nothing.
        event.Enable(box->IsEditable());
}
