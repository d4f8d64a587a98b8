#pragma once

// The live instrument as one client of a running JACK server: the mono mix
// on two output ports, out_0 and out_1, connected to the first two playback
// ports (the speakers), and a MIDI input port, midi_in, whose events reach
// the voices at the very frame they were sent for. Sound and MIDI in one
// client cost the server one process call per period, where a client for
// each would cost two: what keeps an idle window cheap while JACK runs.
//
// The process callback only splits the period at the events, hands each on
// and mixes ready samples: it never allocates, locks, renders or touches a
// file. MIDI sources are connected to midi_in from outside (jack_connect, a
// patchbay) or by connectSource().

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class LiveInstrument;
struct _jack_client;
struct _jack_port;

class JackInstrumentClient {
public:
    static constexpr const char* midiPortName = "midi_in";

    JackInstrumentClient() = default;
    ~JackInstrumentClient();
    JackInstrumentClient(const JackInstrumentClient&) = delete;
    JackInstrumentClient& operator=(const JackInstrumentClient&) = delete;

    // Opens the client `name` and registers its ports, without starting a
    // server; false with the reason when no server runs or it refuses.
    bool open(const std::string& name, std::string& reason);
    // The server's rate: the rate the instrument's notes must be made for.
    int rate() const;
    // Starts playing `instrument` (made for rate()) and connects the outputs
    // to the speakers; false with the reason when the server refuses.
    bool start(LiveInstrument* instrument, std::string& reason);
    // False once the server has gone away.
    bool isRunning() const { return client != nullptr && !serverGone.load(); }
    void close();

    // Where a MIDI source connects to, as JACK names it ("Tonalis1:midi_in").
    std::string midiPortAddress() const;
    // The MIDI outputs of other clients and devices there are now.
    std::vector<std::string> midiSources() const;
    bool connectSource(const std::string& source, std::string& reason);
    void disconnectSource(const std::string& source);

private:
    static int process(std::uint32_t frames, void* self);
    static void shutDown(void* self);
    void playPeriod(std::uint32_t frames);
    void connectSpeakers();

    _jack_client* client = nullptr;
    _jack_port* left = nullptr;
    _jack_port* right = nullptr;
    _jack_port* midiIn = nullptr;
    LiveInstrument* instrument = nullptr;
    std::atomic<bool> serverGone{false};
};
