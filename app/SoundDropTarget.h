#pragma once

// Files dropped on the window: the first one is handed on once the drop is
// over (a dialog may follow, which the drop itself must not wait for).

#include <wx/dnd.h>

#include <functional>

class SoundDropTarget : public wxFileDropTarget {
public:
    explicit SoundDropTarget(std::function<void(const wxString&)> dropped) : dropped(std::move(dropped)) {}

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    std::function<void(const wxString&)> dropped;
};
