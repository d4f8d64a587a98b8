/*
 * Fills the Examples submenu and opens the design behind a chosen item. An item's id is
 * ID_FILE_EXAMPLE_FIRST plus its index in `listed`, so the list must keep its order once the menu
 * is built.
 */
#include "ExamplesMenu.h"

#include "CommandIds.h"

#include <wx/frame.h>
#include <wx/menu.h>

ExamplesMenu::ExamplesMenu(wxFrame* frame, std::function<void(const wxString&)> open)
    : open(std::move(open)), listed(exampleDesigns())
{
    // Designs beyond the reserved range of ids are dropped from `listed` too, so designs() matches
    // the menu.
    const int count = std::min(static_cast<int>(listed.size()), ID_FILE_EXAMPLE_LAST - ID_FILE_EXAMPLE_FIRST + 1);
    listed.resize(static_cast<size_t>(count));
    wxMenuBar* menus = frame->GetMenuBar();
    wxMenuItem* item = menus != nullptr ? menus->FindItem(ID_FILE_EXAMPLES) : nullptr;
    if (item == nullptr || item->GetSubMenu() == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const ExampleDesign& design = listed[static_cast<size_t>(i)];
        wxString label = wxString::FromUTF8(design.label);
        // A single "&" would mark a shortcut letter; doubled, it shows as itself.
        label.Replace("&", "&&");
        item->GetSubMenu()->Append(ID_FILE_EXAMPLE_FIRST + i, label,
                                   "Open the example " + wxString::FromUTF8(design.file.filename().string()) +
                                       " as a new design");
    }
    frame->Bind(wxEVT_MENU, &ExamplesMenu::onExample, this, ID_FILE_EXAMPLE_FIRST, ID_FILE_EXAMPLE_FIRST + count - 1);
}

void ExamplesMenu::onExample(wxCommandEvent& event)
{
    // An id below the range wraps to a huge index, so the one comparison below refuses both ends.
    const auto index = static_cast<size_t>(event.GetId() - ID_FILE_EXAMPLE_FIRST);
    if (index < listed.size())
        open(wxString::FromUTF8(listed[index].file.string()));
}
