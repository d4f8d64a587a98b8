/*
 * Queues the first dropped path on the event loop, with copies of callback and path.
 */
#include "SoundDropTarget.h"

#include <wx/app.h>

bool SoundDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    if (files.empty())
        return false;
    const wxString first = files[0];
    wxTheApp->CallAfter([handOn = dropped, first] { handOn(first); });
    return true;
}
