#pragma once

// The live instrument's sound: one callback stream on the output device
// that mixes the voices, for as long as the player runs. It opens the device
// at the design's own rate, 22,050 Hz, where the device takes it, and at the
// device's own rate otherwise (a JACK or PipeWire server at 48,000 Hz, say),
// the notes then being converted once as they are made. The callback only
// mixes ready samples: it never allocates, locks, renders or touches a file.
//
// Play and Loop have streams of their own; all of them may sound at once.

#include "LiveInstrument.h"

#include <memory>
#include <string>

class InstrumentPlayer {
public:
    InstrumentPlayer();
    ~InstrumentPlayer();
    InstrumentPlayer(const InstrumentPlayer&) = delete;
    InstrumentPlayer& operator=(const InstrumentPlayer&) = delete;

    // Opens the output and starts the stream; false with the reason when it
    // cannot (no device, or the device refused). Running already: true.
    bool start(std::string& reason);
    void stop();
    bool isRunning() const { return stream != nullptr; }

    // The instrument the events go to: made at the first start, at the rate
    // the device runs, and kept from then on (MIDI threads may hold it), so a
    // later start at another rate is refused. Null before the first start.
    LiveInstrument* instrument() const { return live.get(); }

    struct Stream;

private:
    std::unique_ptr<Stream> stream;
    std::unique_ptr<LiveInstrument> live;
};
