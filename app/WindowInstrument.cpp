/*
 * Feeds notes from the computer keys, the screen's piano and MIDI to one live instrument and shows
 * what sounds in the status bar and on the piano. Key events are caught in FilterEvent, turned
 * into notes by the keyboard object and arrive in play, which starts the player on demand. The
 * design and settings are kept here as well, so a player started later gets them in ensureSound
 * before MIDI is connected to it. showState refreshes the display and lets pollWhileBusy decide
 * whether the timer goes on.
 */
#include "WindowInstrument.h"

#include "MidiSystems.h"
#include "NoteName.h"
#include "NotePlan.h"
#include "NoteRender.h"
#include "Patch.h"
#include "PianoStrip.h"

#include <wx/config.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <chrono>
#include <wx/textctrl.h>

namespace {

// How often the status bar looks at what sounds, while anything does.
constexpr int statePollMilliseconds = 100;
// How long after a device refused the keys leave it alone.
constexpr std::chrono::seconds retryAfterRefusal{3};

wxString namesOf(const std::vector<int>& notes)
{
    wxString names;
    for (int note : notes)
        names += (names.empty() ? "" : " ") + wxString::FromUTF8(noteName(note));
    return names;
}

}  // namespace

// The settings are read before openMidi, which may already start the player and apply them. It may
// also call `tell` when no MIDI input opens or the device refuses, so that callback has to work
// before construction ends.
WindowInstrument::WindowInstrument(wxFrame* frame, std::function<void(const wxString&)> showStateLine,
                                   std::function<void(const wxString&)> tell)
    : frame(frame), showStateLine(std::move(showStateLine)), tell(std::move(tell)),
      keys([this](int note, bool on) { play(note, on); }), stateTimer(this)
{
    if (const wxConfigBase* config = wxConfigBase::Get(false))
        chosen = readInstrumentSettings(*config);
    wxEvtHandler::AddFilter(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { showState(); });
    // Once the window is inactive, key-up events may go elsewhere and held notes would sound on.
    // Skip lets the frame's other handlers see the event.
    frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (!event.GetActive())
            keys.releaseAll();
        event.Skip();
    });
    openMidi();
}

void WindowInstrument::openMidi()
{
    // A MIDI source may play at any moment: the sound is ready for it. On
    // JACK the instrument's own client holds the MIDI port as well.
    if (jackServerRuns() && ensureSound() && player.jackClient() != nullptr) {
        midi.useJackPort(*player.jackClient());
        return;
    }
    std::string reason;
    if (midi.open("Tonalis1 MIDI", "in", reason))
        ensureSound();
    else
        tell("No MIDI input: " + wxString::FromUTF8(reason));
}

// The filter goes first, so no key event arrives during the teardown, and the change handler,
// which captures `this`, is cleared while the instrument still exists.
WindowInstrument::~WindowInstrument()
{
    wxEvtHandler::RemoveFilter(this);
    if (LiveInstrument* instrument = player.instrument())
        instrument->setChangeHandler(nullptr);
    stateTimer.Stop();
    // MIDI threads stop before the instrument they feed goes away.
    midi.close();
    midi.setInstrument(nullptr);
    player.stop();
}

bool WindowInstrument::ensureSound()
{
    if (player.isRunning())
        return true;
    // Looking for a device takes a while: not again at every key.
    const auto now = std::chrono::steady_clock::now();
    // After a refusal at 0 s, a key at 2 s returns false at once without a message; from 3 s on
    // the device is tried again. setPlayKeys clears the time to skip this wait.
    if (lastRefusal && now - *lastRefusal < retryAfterRefusal)
        return false;
    std::string reason;
    const bool started = player.start(reason);
    if (!started) {
        lastRefusal = now;
        tell("No sound output device: " + wxString::FromUTF8(reason));
        return false;
    }
    lastRefusal.reset();
    // What followDesign and trySettings stored while nothing ran is handed over here. MIDI gets
    // the instrument last, so its notes find the design and gain already set.
    LiveInstrument* instrument = player.instrument();
    instrument->setDesign(design);
    applySettings();
    // Reported on the instrument's worker thread: shown on the window's.
    instrument->setChangeHandler([this] { CallAfter([this] { showState(); }); });
    midi.setInstrument(instrument);
    return true;
}

void WindowInstrument::trySettings(const InstrumentSettings& settings)
{
    // Stored even when there is no instrument; ensureSound applies it at the next start.
    chosen = settings.held();
    applySettings();
}

void WindowInstrument::keepSettings(const InstrumentSettings& settings)
{
    trySettings(settings);
    if (wxConfigBase* config = wxConfigBase::Get(false))
        writeInstrumentSettings(*config, chosen);
}

void WindowInstrument::applySettings()
{
    if (LiveInstrument* instrument = player.instrument()) {
        instrument->setOutputGain(chosen.outputGain());
        instrument->setReleaseSeconds(chosen.releaseSeconds);
    }
}

void WindowInstrument::followDesign(const Patch& design)
{
    this->design = noteDesignOf(design);
    if (LiveInstrument* instrument = player.instrument())
        instrument->setDesign(this->design);
    prepareKeys();
}

void WindowInstrument::setPlayKeys(bool on)
{
    keysOn = on;
    if (!on) {
        keys.releaseAll();
    } else {
        // Keys typed into the pitch box would not play, nor keys that no
        // window has the focus to receive: the piano takes them.
        if (piano != nullptr && (isTyping() || wxWindow::FindFocus() == nullptr))
            piano->SetFocus();
        lastRefusal.reset();  // asked for by hand: look for a device now
        ensureSound();
        prepareKeys();
    }
    showState();
}

void WindowInstrument::shiftOctave(int octaves)
{
    keys.shiftOctave(octaves);
    prepareKeys();
    showState();
}

void WindowInstrument::play(int note, bool on)
{
    // Only a note-on may start the player; a release with nothing running just refreshes the
    // display.
    if (on)
        ensureSound();
    if (LiveInstrument* instrument = player.isRunning() ? player.instrument() : nullptr) {
        if (on)
            instrument->noteOn(LiveInstrument::Source::keys, note, chosen.keysVelocity);
        else
            instrument->noteOff(LiveInstrument::Source::keys, note);
    }
    showState();
}

bool WindowInstrument::isTyping() const
{
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr;
}

int WindowInstrument::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (!keysOn || (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP))
        return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    // Releases come before the modifier and focus checks: a key pressed in the window and let go
    // with Shift down or in a text box still ends its note.
    if (type == wxEVT_KEY_UP)
        return keys.release(key.GetKeyCode()) ? Event_Processed : Event_Skip;
    // Only the window's own keys, unmodified and away from text boxes: a
    // dialog or a typed pitch keeps its letters, Ctrl+S still saves.
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (key.GetModifiers() != wxMOD_NONE || isTyping() || window == nullptr || wxGetTopLevelParent(window) != frame)
        return Event_Skip;
    return keys.press(key.GetKeyCode()) ? Event_Processed : Event_Skip;
}

wxString WindowInstrument::stateText() const
{
    wxString text;
    if (keysOn)
        text = "Keys " + wxString::FromUTF8(keys.rangeText());
    std::vector<int> sounding;
    if (const LiveInstrument* instrument = player.instrument()) {
        const auto notes = instrument->soundingNotes();
        for (int note = 0; note < static_cast<int>(notes.size()); ++note)
            if (notes.test(static_cast<size_t>(note)))
                sounding.push_back(note);
    }
    // With no instrument, or while it reports nothing sounding, the held keys are named instead.
    if (sounding.empty())
        sounding = keys.heldNotes();
    if (!sounding.empty())
        text += (text.empty() ? "" : ": ") + namesOf(sounding);
    return text;
}

void WindowInstrument::prepareKeys()
{
    LiveInstrument* instrument = player.instrument();
    if (!keysOn || instrument == nullptr)
        return;
    // The two rows' notes from their middle outwards: the keys played most come first.
    constexpr int rowNotes = 24;
    std::vector<int> rows;
    // For a lowest note of 48 the centre is 48 + 12 - 1 = 59, and k runs from 0 to 23.
    for (int k = 0; k < rowNotes; ++k)
        rows.push_back(NotePlan::outwardsFrom(keys.lowestNote() + rowNotes / 2 - 1, k));
    instrument->prepare(rows);
}

void WindowInstrument::setPiano(PianoStrip* strip)
{
    piano = strip;
}

void WindowInstrument::showState()
{
    if (piano != nullptr) {
        std::bitset<128> lit;
        if (const LiveInstrument* instrument = player.instrument())
            lit = instrument->soundingNotes();
        // Held keys are added, so a key lights even when the instrument reports nothing for it.
        // bitset::set throws beyond 127, so held notes have to stay within 0 to 127.
        for (int note : keys.heldNotes())
            lit.set(static_cast<size_t>(note));
        piano->showSounding(lit);
        if (keysOn)
            piano->showKeysRange(keys.lowestNote(), keys.highestKeyNote());
        else
            piano->showKeysRange(-1, -1);
    }
    const wxString text = stateText();
    // The poll comes by here ten times a second; the status bar is written only when the text has
    // changed.
    if (text != shownState) {
        shownState = text;
        showStateLine(text);
    }
    pollWhileBusy();
}

void WindowInstrument::pollWhileBusy()
{
    const LiveInstrument* instrument = player.isRunning() ? player.instrument() : nullptr;
    const bool busy = !keys.heldNotes().empty() ||
                      (instrument != nullptr && (instrument->soundingNotes().any() || instrument->waitingNotes().any()));
    // Start on a running timer would begin its interval anew, so only an idle one is started.
    // Waiting notes count as busy, which keeps the display looking until none is left.
    if (busy && !stateTimer.IsRunning())
        stateTimer.Start(statePollMilliseconds);
    else if (!busy && stateTimer.IsRunning())
        stateTimer.Stop();
}

void WindowInstrument::fillMidiMenu(wxMenu* menu, int firstSourceId, int noSourceId)
{
    // Each Destroy moves the remaining items up, so position 0 is taken until the menu is empty.
    while (menu->GetMenuItemCount() > 0)
        menu->Destroy(menu->FindItemByPosition(0));
    if (!midi.isOpen()) {
        menu->Append(wxID_ANY, "No MIDI system")->Enable(false);
        return;
    }
    menu->Append(wxID_ANY, wxString::FromUTF8("Port: " + midi.portAddress() + " (" + midi.systemName() + ")"))
        ->Enable(false);
    menu->AppendSeparator();
    menu->AppendRadioItem(noSourceId, "No Source")->Check(midi.listenedSource().empty());
    // The list is kept as shown, because sources can come and go afterwards: index 2 in
    // chooseMidiSource means the item with id firstSourceId + 2.
    listedSources = midi.sources();
    for (size_t i = 0; i < listedSources.size(); ++i)
        menu->AppendRadioItem(firstSourceId + static_cast<int>(i), wxString::FromUTF8(listedSources[i]))
            ->Check(listedSources[i] == midi.listenedSource());
}

void WindowInstrument::chooseMidiSource(int index)
{
    // An index past the list, such as 3 with three sources, stops listening just as -1 does.
    if (index < 0 || static_cast<size_t>(index) >= listedSources.size()) {
        midi.stopListening();
        return;
    }
    std::string reason;
    if (!midi.listenTo(listedSources[static_cast<size_t>(index)], reason))
        tell("MIDI input: " + wxString::FromUTF8(reason));
    else
        ensureSound();
}
