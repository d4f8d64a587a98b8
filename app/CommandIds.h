#pragma once

// Ids of the window's commands and controls. Commands that wx knows as stock
// commands keep wx's numbers, so its document manager, printing and
// recent-file list answer them. The others get numbers of their own above
// wx's: the classic ones (57665 and up) are beyond the largest id wx accepts
// for a menu item (0x7fff). Tonalis1.xrc names them by these numbers.

#include <wx/defs.h>

enum : int {
    ID_FILE_NEW = wxID_NEW,
    ID_FILE_OPEN = wxID_OPEN,
    ID_FILE_SAVE = wxID_SAVE,
    ID_FILE_SAVE_AS = wxID_SAVEAS,
    ID_FILE_PRINT = wxID_PRINT,
    ID_FILE_PRINT_PREVIEW = wxID_PREVIEW,
    ID_FILE_PRINT_SETUP = wxID_PRINT_SETUP,
    ID_FILE_MRU_FILE1 = wxID_FILE1,
    ID_APP_ABOUT = wxID_ABOUT,
    ID_EDIT_UNDO = wxID_UNDO,
    ID_EDIT_REDO = wxID_REDO,
    ID_EDIT_CUT = wxID_CUT,
    ID_EDIT_COPY = wxID_COPY,
    ID_EDIT_PASTE = wxID_PASTE,
    // Not wx's wxID_EXIT: GTK would give that one Ctrl+Q, which this menu lacks.
    ID_APP_EXIT = 6001,
    ID_NEXT_PANE = 6002,
    ID_PREV_PANE = 6003,
    ID_VIEW_TOOLBAR = 6004,
    ID_VIEW_STATUS_BAR = 6005,
    ID_FILE_EXPORT_SOUND = 6006,
    ID_SOUND_PLAY = 6007,
    ID_SOUND_LOOP = 6008,
    ID_SOUND_STOP = 6009,
    // Space, away from the text boxes: no menu item of its own.
    ID_SOUND_PLAY_OR_STOP = 6010,
    ID_HELP_SHORTCUTS = 6011,
    ID_FILE_EXPORT_INSTRUMENT = 6020,
    ID_FILE_IMPORT_SOUND = 6021,
    // The live instrument.
    ID_SOUND_PLAY_KEYS = 6030,
    ID_SOUND_OCTAVE_DOWN = 6031,
    ID_SOUND_OCTAVE_UP = 6032,
    ID_SOUND_MIDI_INPUT = 6033,       // the submenu
    ID_SOUND_MIDI_NO_SOURCE = 6034,
    ID_SOUND_INSTRUMENT_SETTINGS = 6035,
    ID_SOUND_MIDI_SOURCE_FIRST = 6040,
    ID_SOUND_MIDI_SOURCE_LAST = 6079,
    // File > Examples and its designs.
    ID_FILE_EXAMPLES = 6090,
    ID_FILE_EXAMPLE_FIRST = 6091,
    ID_FILE_EXAMPLE_LAST = 6119,
};

// The form, template 101.
enum : int {
    IDD_TONALIS1_FORM = 101,
    IDC_PITCH = 1001,
    IDC_CREATE = 1002,
    IDC_SPECTRUM = 1003,
    IDC_WAVE = 1004,
    IDC_ENVELOPE = 1006,
    IDC_PITCH_CURVE = 1007,
    IDC_MESSAGE = 1008,
    IDC_PARTIAL_COUNT = 1009,
    IDC_PLAY = 1010,
};

constexpr int recentFileCount = 4;
