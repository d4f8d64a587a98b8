/*
 * Holds the help text for the window's keys and mouse actions as a constant table and hands it out
 * as a read-only view. The rows bind nothing: Space and Enter, for instance, are handled in
 * CMainFrame::OnCharHook, so a changed key has to be changed in both places.
 */
#include "Shortcuts.h"

namespace {

// The rows appear in the dialog in this order. Each holds the keys first, then the action;
// ShortcutsDlg reads both as UTF-8.
const Shortcut shortcuts[] = {
    {"Enter", "Create: the harmonic series of the pitch in the pitch box (only there)"},
    {"F5", "Play the sound once"},
    {"Shift+F5", "Loop the sound, following every edit, until Stop"},
    {"Esc", "Stop the sound; while a render is on its way, give the render up"},
    {"Space", "Play, or stop what plays (not while a text box has the focus)"},
    {"Ctrl+K", "Play Keys: the computer keyboard plays the design, on or off"},
    {"Z S X D C V G B H N J M", "With Play Keys on: one octave of piano keys from C (C3 at first)"},
    {"Q 2 W 3 E R 5 T 6 Y 7 U", "With Play Keys on: the octave above"},
    {"Ctrl+Down, Ctrl+Up", "Play Keys an octave lower or higher"},
    {"Ctrl+Z, Alt+Backspace", "Undo the last edit"},
    {"Ctrl+Y, Ctrl+Shift+Z", "Redo the edit undone last"},
    {"Ctrl+X, Shift+Delete", "Cut the selected text of a text box"},
    {"Ctrl+C, Ctrl+Insert", "Copy the selected text of a text box"},
    {"Ctrl+V, Shift+Insert", "Paste into the pitch box"},
    {"Ctrl+N", "New design"},
    {"Ctrl+O", "Open a design"},
    {"Ctrl+S", "Save the design"},
    {"Ctrl+P", "Print the four panels"},
    {"Tab, Shift+Tab", "Move between the pitch box, the buttons and the count box"},
    {"F1", "This list"},
    {"Left drag on a panel", "Draw its curve: the time envelope, the partials' levels, the spectral end envelope "
                             "or the pitch; the release renders the sound again"},
    {"Right click on the spectrum", "Add a partial at that frequency and level"},
    {"Click or drag on the piano", "Play the notes under the mouse"},
    {"Pointing at a panel", "The status bar reads out the time, frequency, level or pitch there"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. The array is
// static, so the view stays valid for the whole run.
std::span<const Shortcut> keyboardShortcuts()
{
    return shortcuts;
}
