#pragma once

// MIDI into the live instrument, through RtMidi: the program's own input
// port, which any MIDI source can be connected to from outside (a JACK MIDI
// port where a JACK server runs, else a port of the ALSA sequencer), and at
// most one source that the program itself listens to (Sound > MIDI Input).
// Every event goes, on RtMidi's own thread, straight into the instrument's
// queue for that source: nothing is allocated or locked on our side.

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
    bool isOpen() const { return port != nullptr; }
    // "JACK" or "ALSA sequencer", once open.
    std::string systemName() const;
    // Where a source connects to, as the MIDI system names it ("Tonalis1 MIDI:in").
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
    std::unique_ptr<RtMidiIn> port;
    std::unique_ptr<RtMidiIn> connection;
    std::unique_ptr<Route> portRoute;
    std::unique_ptr<Route> connectionRoute;
    std::string client;
    std::string portLabel;
    std::string listened;
    int api = 0;
};
