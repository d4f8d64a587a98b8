#pragma once

// Every key and mouse action of the window, as Help, Keyboard Shortcuts
// lists them: one table of data, so that a new command adds its row here.
// A key that has several spellings lists them all, separated by ", ", in
// the words of the menus ("Ctrl+Shift+Z").

#include <span>

struct Shortcut {
    const char* keys;
    const char* action;
};

std::span<const Shortcut> keyboardShortcuts();
