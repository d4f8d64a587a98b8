#pragma once

// An output stream that PortAudio drives through a callback, as Loop and the
// live instrument play. It opens and starts in one step and, on failure,
// leaves nothing open; it stops at once. On its first call the callback's
// thread asks for real-time scheduling (the thread stays the same while the
// stream runs), so that the sound is the last thing a busy machine delays.

#include "SoundDevice.h"
#include "ThreadPriority.h"

#include <portaudio.h>

#include <memory>

class CallbackStream {
public:
    CallbackStream() = default;
    ~CallbackStream() { close(); }
    CallbackStream(const CallbackStream&) = delete;
    CallbackStream& operator=(const CallbackStream&) = delete;

    // Opens the stream on `output` at `rate` and starts it: `onBuffer` is
    // called with `context` for every buffer, and `onFinished`, when given,
    // once the stream stops by itself. paNoError, or PortAudio's error with
    // nothing left open.
    PaError open(const PaStreamParameters& output, int rate, PaStreamCallback* onBuffer, void* context,
                 PaStreamFinishedCallback* onFinished = nullptr);
    // Ends the sound at once; nothing when not open.
    void close();

private:
    static int forward(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                       PaStreamCallbackFlags flags, void* self);
    static void forwardFinished(void* self);

    PaStream* handle = nullptr;
    PaStreamCallback* callback = nullptr;
    PaStreamFinishedCallback* finished = nullptr;
    void* userData = nullptr;
    RealTimeRequest realTime;
};

// Stops a player's running stream at once and lets go of the sound service
// that the player started for it; nothing when none runs. Stream is the
// player's state around its CallbackStream `output`.
template <typename Stream>
void endStream(std::unique_ptr<Stream>& stream)
{
    if (stream == nullptr)
        return;
    stream->output.close();
    soundServiceStop();
    stream.reset();
}
