#pragma once

// A JACK client of the tests that records one port, or several side by
// side, with the server's frame count in hand: it knows the frame of every sample it keeps and notices a
// late cycle (a gap in the frames, or an xrun), after which a take is
// retaken rather than trusted. The dummy driver's clock is not wall-clock
// time: waits count frames. Its MIDI output, midi_out, sends messages at
// the server frames asked for, each at its frame within its period.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

class JackRecorder {
public:
    // Input ports "in", then "in_2" and on for each further channel.
    explicit JackRecorder(const std::string& clientName, int channels = 1);
    ~JackRecorder();
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    bool connected() const { return client != nullptr; }
    int rate() const;
    // Connects two ports of any clients; true when connected (or already).
    bool connect(const std::string& from, const std::string& to);
    std::string inputName(int channel = 0) const;
    // The full names of every port there is, every client's.
    std::vector<std::string> portNames() const;
    // The full names of the ports connected to the port `name`.
    std::vector<std::string> connectionsOf(const std::string& name) const;

    // Records the next `frames` frames from every input port.
    void start(std::size_t frames);
    // Waits until the take is complete (counted in the server's frames,
    // with a generous wall-clock limit for a stuck server).
    bool finish();
    const std::vector<float>& take(int channel = 0) const { return samples[static_cast<std::size_t>(channel)]; }
    bool hadLateCycle() const { return late.load(); }
    // Waits until the server has run `frames` more frames.
    void waitFrames(std::size_t frames);
    // The server frame of the take's first sample, once it has begun.
    jack_nframes_t takeStartFrame() const { return takeStart.load(); }
    // The server's estimate of the frame it is at now.
    jack_nframes_t frameNow() const;
    std::string midiOutputName() const;
    // Sends a three-byte message from midi_out at the server frame `frame`
    // (a frame already past: at once); up to eight wait at a time.
    void sendAt(jack_nframes_t frame, std::array<unsigned char, 3> message);

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    void sendDue(jack_nframes_t first, jack_nframes_t frames);

    struct TimedMessage {
        jack_nframes_t frame = 0;
        std::array<unsigned char, 3> bytes{};
        std::atomic<bool> waiting{false};
    };

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    jack_port_t* midiOut = nullptr;
    std::array<TimedMessage, 8> timed;
    std::atomic<jack_nframes_t> takeStart{0};
    std::vector<std::vector<float>> samples;  // one take per input
    std::size_t takeFrames = 0;
    std::atomic<std::size_t> recorded{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> late{false};
    std::atomic<std::uint64_t> framesRun{0};
    jack_nframes_t nextFrame = 0;
    bool haveFrame = false;
};
