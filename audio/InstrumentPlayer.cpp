#include "InstrumentPlayer.h"

#include "CallbackStream.h"
#include "NoteRender.h"
#include "SoundDevice.h"

#include <portaudio.h>

struct InstrumentPlayer::Stream {
    CallbackStream output;
    LiveInstrument* instrument = nullptr;
};

namespace {

int mixVoices(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
              PaStreamCallbackFlags, void* userData)
{
    auto& stream = *static_cast<InstrumentPlayer::Stream*>(userData);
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
    if (Pa_IsFormatSupported(nullptr, &parameters, designRate) == paFormatIsSupported)
        return designRate;
    return static_cast<int>(Pa_GetDeviceInfo(parameters.device)->defaultSampleRate);
}

std::string errorText(PaError error)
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
        reason = errorText(error);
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
    const PaError error = opened->output.open(parameters, rate, mixVoices, opened.get());
    if (error != paNoError) {
        soundServiceStop();
        reason = errorText(error);
        return false;
    }
    stream = std::move(opened);
    return true;
}

void InstrumentPlayer::stop()
{
    endStream(stream);
}
