#pragma once

// File > Export Sound: a dialog for the sound file, in the type its
// extension or the dialog's type list names, then the sound of the design
// shown, written whole or not at all. A render on its way is waited for
// first, so what is written is never the sound before the last edit.

#include <functional>

class Wave1;
class wxWindow;

// `awaitSound` waits for the render of the design shown and says whether it
// is done (false: the wait was given up, and nothing is written); `sound`
// is then the sound to write. A failure is said in a message box.
void exportSoundWithDialog(wxWindow* parent, const Wave1& sound, const std::function<bool()>& awaitSound);
