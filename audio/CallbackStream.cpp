/*
 * Runs a PortAudio output stream whose C callbacks land in static functions, which find the object
 * through the user-data pointer and pass the call on with the caller's own context. PortAudio
 * holds the object's address, so the object must not move while the stream is open.
 */
#include "CallbackStream.h"

PaError CallbackStream::open(const PaStreamParameters& output, int rate, PaStreamCallback* onBuffer, void* context,
                             PaStreamFinishedCallback* onFinished)
{
    close();
    callback = onBuffer;
    userData = context;
    finished = onFinished;
    realTime = RealTimeRequest();
    PaError error = Pa_OpenStream(&handle, nullptr, &output, rate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, forward, this);
    if (error == paNoError && finished != nullptr)
        error = Pa_SetStreamFinishedCallback(handle, forwardFinished);
    if (error == paNoError)
        error = Pa_StartStream(handle);
    // A failure after the stream was opened, such as a refused start, closes it again, so `handle`
    // stays set only when paNoError is returned.
    if (error != paNoError && handle != nullptr) {
        Pa_CloseStream(handle);
        handle = nullptr;
    }
    return error;
}

void CallbackStream::close()
{
    if (handle == nullptr)
        return;
    // Abort drops the buffers still pending, where Pa_StopStream would wait for them to play out.
    Pa_AbortStream(handle);
    Pa_CloseStream(handle);
    handle = nullptr;
}

int CallbackStream::forward(const void* input, void* output, unsigned long frames,
                            const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* self)
{
    auto& stream = *static_cast<CallbackStream*>(self);
    stream.realTime.makeOnce();  // JACK's threads have it already
    return stream.callback(input, output, frames, time, flags, stream.userData);
}

void CallbackStream::forwardFinished(void* self)
{
    auto& stream = *static_cast<CallbackStream*>(self);
    stream.finished(stream.userData);
}
