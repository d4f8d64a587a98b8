#pragma once

// A JACK client of the tests that records one port with the server's frame
// count in hand: it knows the frame of every sample it keeps and notices a
// late cycle (a gap in the frames, or an xrun), after which a take is
// retaken rather than trusted. The dummy driver's clock is not wall-clock
// time: waits count frames.

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

class JackRecorder {
public:
    explicit JackRecorder(const std::string& clientName);
    ~JackRecorder();
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    bool connected() const { return client != nullptr; }
    int rate() const;
    // Connects two ports of any clients; true when connected (or already).
    bool connect(const std::string& from, const std::string& to);
    std::string inputName() const;

    // Records the next `frames` frames from the input port.
    void start(std::size_t frames);
    // Waits until the take is complete (counted in the server's frames,
    // with a generous wall-clock limit for a stuck server).
    bool finish();
    const std::vector<float>& take() const { return samples; }
    bool hadLateCycle() const { return late.load(); }
    // Waits until the server has run `frames` more frames.
    void waitFrames(std::size_t frames);

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);

    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    std::vector<float> samples;
    std::atomic<std::size_t> recorded{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> late{false};
    std::atomic<std::uint64_t> framesRun{0};
    jack_nframes_t nextFrame = 0;
    bool haveFrame = false;
};
