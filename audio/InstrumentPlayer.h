#pragma once

// The live instrument's sound, for as long as the player runs. Where a JACK
// server runs, the instrument is a JACK client of its own that also holds
// the MIDI input port (JackInstrumentClient), at the server's rate; else one
// callback stream on the output device, at the device's own rate (its
// default, the system device's usual 44,100 or 48,000 Hz). The notes are
// rendered at that rate, so each keeps every partial below half of it. The
// sound is mono; it goes out on two channels, both carrying it, wherever the
// device takes two (on JACK, the first two playback ports), and on one where
// it does not. The callback only mixes ready samples: it never allocates,
// locks, renders or touches a file.
//
// Play and Loop have streams of their own; all of them may sound at once.

#include "JackInstrumentClient.h"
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
    bool isRunning() const { return stream != nullptr || jack != nullptr; }
    // The channels the running stream has: 2, or 1 on a device that takes
    // no more; 0 when it does not run.
    int channels() const;

    // The instrument the events go to: made at the first start, at the rate
    // the device runs, and kept from then on (MIDI threads may hold it), so a
    // later start on a device that will not take that rate is refused. Null
    // before the first start.
    LiveInstrument* instrument() const { return live.get(); }
    // The JACK client the instrument plays through, with its MIDI port; null
    // when it plays through a sound device (no JACK server runs).
    JackInstrumentClient* jackClient() const { return jack.get(); }

    struct Stream;

private:
    // Where a JACK server runs, a client of the instrument's own; else a
    // sound device (which on JACK would be a client of PortAudio's).
    bool startOnJack(std::string& reason);
    bool startOnDevice(std::string& reason);
    std::string rateChange(int rate) const;

    std::unique_ptr<Stream> stream;
    std::unique_ptr<JackInstrumentClient> jack;
    std::unique_ptr<LiveInstrument> live;
};
