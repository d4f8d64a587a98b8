#include "InstrumentPlayer.h"

#include "NoteRender.h"
#include "SoundDevice.h"
#include "ThreadPriority.h"

#include <portaudio.h>

struct InstrumentPlayer::Stream {
    PaStream* handle = nullptr;
    LiveInstrument* instrument = nullptr;
    bool askedForRealTime = false;  // only the callback touches it
};

namespace {

int mixVoices(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
              PaStreamCallbackFlags, void* userData)
{
    auto& stream = *static_cast<InstrumentPlayer::Stream*>(userData);
    // Real-time scheduling where the system grants it (JACK's threads have it already).
    if (!stream.askedForRealTime) {
        raiseThisThreadToRealTime();
        stream.askedForRealTime = true;
    }
    stream.instrument->process(static_cast<float*>(output), static_cast<int>(frames));
    return paContinue;
}

PaStreamParameters outputParameters(PaDeviceIndex device)
{
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paFloat32;
    // A key must sound at once: the device's low latency.
    parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowOutputLatency;
    return parameters;
}

// The design's own rate where the device takes it, else the device's.
int streamRate(const PaStreamParameters& parameters, const LiveInstrument* existing)
{
    if (existing != nullptr && Pa_IsFormatSupported(nullptr, &parameters, existing->rate()) == paFormatIsSupported)
        return existing->rate();
    if (Pa_IsFormatSupported(nullptr, &parameters, noteSampleRate) == paFormatIsSupported)
        return noteSampleRate;
    return static_cast<int>(Pa_GetDeviceInfo(parameters.device)->defaultSampleRate);
}

std::string describe(PaError error)
{
    return Pa_GetErrorText(error);
}

}  // namespace

InstrumentPlayer::InstrumentPlayer() = default;

InstrumentPlayer::~InstrumentPlayer()
{
    stop();
}

bool InstrumentPlayer::start(std::string& reason)
{
    if (stream != nullptr)
        return true;
    if (const int error = soundServiceStart(); error != 0) {
        reason = describe(error);
        return false;
    }
    const PaDeviceIndex device = soundServiceOutputDevice();
    if (device == paNoDevice) {
        soundServiceStop();
        reason = "no output device was found";
        return false;
    }
    const PaStreamParameters parameters = outputParameters(device);
    const int rate = streamRate(parameters, live.get());
    // The instrument outlives a stop, since MIDI threads may still hold it;
    // a device that now wants another rate cannot take its notes.
    if (live != nullptr && live->rate() != rate) {
        soundServiceStop();
        reason = "the output device now runs at " + std::to_string(rate) + " Hz instead of " +
                 std::to_string(live->rate()) + " Hz";
        return false;
    }
    if (live == nullptr)
        live = std::make_unique<LiveInstrument>(rate);
    auto opened = std::make_unique<Stream>();
    opened->instrument = live.get();
    PaError error = Pa_OpenStream(&opened->handle, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, mixVoices, opened.get());
    if (error == paNoError)
        error = Pa_StartStream(opened->handle);
    if (error != paNoError) {
        if (opened->handle != nullptr)
            Pa_CloseStream(opened->handle);
        soundServiceStop();
        reason = describe(error);
        return false;
    }
    stream = std::move(opened);
    return true;
}

void InstrumentPlayer::stop()
{
    if (stream == nullptr)
        return;
    Pa_AbortStream(stream->handle);
    Pa_CloseStream(stream->handle);
    soundServiceStop();
    stream.reset();
}
