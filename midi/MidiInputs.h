#pragma once

// MIDI into the live instrument: the program's own input port, which any
// MIDI source can be connected to from outside, and at most one source that
// the program itself listens to (Sound > MIDI Input). Where the instrument
// plays as a JACK client, the port is that client's (useJackPort), and
// listening to a source connects it there. Else the port is RtMidi's, a port
// of the ALSA sequencer (or a JACK port of its own where a JACK server runs
// but the instrument has no client there), and every event goes, on
// RtMidi's own thread, straight into the instrument's queue for that source:
// nothing is allocated or locked on our side.

#include "JackInstrumentClient.h"
#include "LiveInstrument.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

class MidiInputs {
public:
    MidiInputs();
    ~MidiInputs();
    MidiInputs(const MidiInputs&) = delete;
    MidiInputs& operator=(const MidiInputs&) = delete;

    // Where the events go; null drops them. Set it before the instrument
    // may be used, and clear it (or close the ports) before it goes away.
    void setInstrument(LiveInstrument* instrument);

    // Opens the program's own port, named `portName` on the client
    // `clientName`. False, with the reason, where no MIDI system exists.
    bool open(const std::string& clientName, const std::string& portName, std::string& reason);
    // Uses the MIDI port of the instrument's JACK client instead, which
    // outlives this use (close() before the client goes).
    void useJackPort(JackInstrumentClient& client);
    bool isOpen() const { return port != nullptr || jack != nullptr; }
    // "JACK" or "ALSA sequencer", once open.
    std::string systemName() const;
    // Where a source connects to, as the MIDI system names it
    // ("Tonalis1:midi_in", or RtMidi's "Tonalis1 MIDI:in").
    std::string portAddress() const;

    // The MIDI sources that exist now, other programs' outputs and devices.
    std::vector<std::string> sources();
    // Listens to the source of that name as well, instead of the one before;
    // false with the reason when it cannot be opened.
    bool listenTo(const std::string& source, std::string& reason);
    void stopListening();
    const std::string& listenedSource() const { return listened; }

    // Closes both ports.
    void close();

    struct Route;

private:
    JackInstrumentClient* jack = nullptr;
    std::unique_ptr<RtMidiIn> port;
    std::unique_ptr<RtMidiIn> connection;
    std::unique_ptr<Route> portRoute;
    std::unique_ptr<Route> connectionRoute;
    std::string client;
    std::string portLabel;
    std::string listened;
    int api = 0;
};
