#pragma once

// Sound > Instrument Settings: the level, the release and the keys'
// velocity. Every change is heard at once (through `tryOut`), so the
// settings can be tried on the instrument while it plays; OK keeps them,
// Cancel is the caller's cue to go back to the ones it opened with.

#include "InstrumentSettings.h"

#include <wx/dialog.h>

#include <functional>

class wxSpinCtrl;
class wxSpinCtrlDouble;

class InstrumentSettingsDialog : public wxDialog {
public:
    InstrumentSettingsDialog(wxWindow* parent, const InstrumentSettings& initial,
                             std::function<void(const InstrumentSettings&)> tryOut);

    // What the controls hold, each within its range.
    InstrumentSettings settings() const;

    wxSpinCtrlDouble* levelBox() const { return level; }
    wxSpinCtrlDouble* releaseBox() const { return release; }
    wxSpinCtrl* velocityBox() const { return velocity; }

private:
    wxSpinCtrlDouble* level = nullptr;
    wxSpinCtrlDouble* release = nullptr;
    wxSpinCtrl* velocity = nullptr;
    std::function<void(const InstrumentSettings&)> tryOut;
};
