/*
 * Passes the Sound menu's commands on to the window's instrument, which holds all the state;
 * nothing is remembered here. Check marks and the source list are fetched from the instrument when
 * wxWidgets asks or a menu opens. The frame and the instrument are only referred to, not owned.
 */
#include "InstrumentMenu.h"

#include "CommandIds.h"
#include "InstrumentSettingsDialog.h"
#include "WindowInstrument.h"

#include <wx/frame.h>
#include <wx/menu.h>

InstrumentMenu::InstrumentMenu(wxFrame* frame, WindowInstrument& instrument) : frame(frame), instrument(instrument)
{
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onPlayKeys, this, ID_SOUND_PLAY_KEYS);
    frame->Bind(wxEVT_UPDATE_UI, &InstrumentMenu::onUpdatePlayKeys, this, ID_SOUND_PLAY_KEYS);
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onOctave, this, ID_SOUND_OCTAVE_DOWN);
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onOctave, this, ID_SOUND_OCTAVE_UP);
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onMidiSource, this, ID_SOUND_MIDI_NO_SOURCE);
    // One handler serves the whole range of ids; the id tells which source was picked.
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onMidiSource, this, ID_SOUND_MIDI_SOURCE_FIRST, ID_SOUND_MIDI_SOURCE_LAST);
    frame->Bind(wxEVT_MENU_OPEN, &InstrumentMenu::onMenuOpen, this);
    frame->Bind(wxEVT_MENU, &InstrumentMenu::onSettings, this, ID_SOUND_INSTRUMENT_SETTINGS);
}

void InstrumentMenu::onSettings(wxCommandEvent&)
{
    // The dialog tries settings out on the live instrument while it is open, so the earlier ones
    // are saved here to be put back unless OK closes it.
    const InstrumentSettings before = instrument.settings();
    InstrumentSettingsDialog dialog(frame, before, [this](const InstrumentSettings& tried) {
        instrument.trySettings(tried);
    });
    if (dialog.ShowModal() == wxID_OK)
        instrument.keepSettings(dialog.settings());
    else
        instrument.trySettings(before);
}

void InstrumentMenu::onPlayKeys(wxCommandEvent& event)
{
    instrument.setPlayKeys(event.IsChecked());
}

void InstrumentMenu::onUpdatePlayKeys(wxUpdateUIEvent& event)
{
    event.Check(instrument.playKeys());
}

void InstrumentMenu::onOctave(wxCommandEvent& event)
{
    instrument.shiftOctave(event.GetId() == ID_SOUND_OCTAVE_UP ? 1 : -1);
}

void InstrumentMenu::onMidiSource(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The first source's id gives 0, the next 1; -1 stands for no source.
    instrument.chooseMidiSource(id == ID_SOUND_MIDI_NO_SOURCE ? -1 : id - ID_SOUND_MIDI_SOURCE_FIRST);
}

void InstrumentMenu::onMenuOpen(wxMenuEvent& event)
{
    // Skipped at once, so that other handlers of the event still run whichever way this one
    // returns.
    event.Skip();
    wxMenuBar* menus = frame->GetMenuBar();
    wxMenu* midiMenu = nullptr;
    // FindItem also fills in the menu that holds the item, needed below to tell which menu is
    // opening.
    if (menus == nullptr || menus->FindItem(ID_SOUND_MIDI_INPUT, &midiMenu) == nullptr)
        return;
    // The sources come and go: the list is made anew as the menu opens.
    wxMenu* sources = menus->FindItem(ID_SOUND_MIDI_INPUT)->GetSubMenu();
    if (event.GetMenu() == midiMenu || event.GetMenu() == sources)
        instrument.fillMidiMenu(sources, ID_SOUND_MIDI_SOURCE_FIRST, ID_SOUND_MIDI_NO_SOURCE);
}
