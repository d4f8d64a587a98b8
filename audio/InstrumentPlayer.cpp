#include "InstrumentPlayer.h"

#include "CallbackStream.h"
#include "NoteRender.h"
#include "SoundDevice.h"

#include <portaudio.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The most frames mixed at once before they are copied to every channel; a
// longer buffer is mixed in pieces.
constexpr int mixFrames = 4096;

// The rate a device runs at when its own default is no rate a note plays at.
constexpr int fallbackRate = 48000;

// How the instrument appears among a JACK server's clients.
const char* const clientName = "Tonalis1";

}  // namespace

struct InstrumentPlayer::Stream {
    CallbackStream output;
    LiveInstrument* instrument = nullptr;
    int channels = 1;
    std::array<float, mixFrames> mono{};
};

namespace {

// The voices' mono mix, on every channel of the interleaved output.
int mixVoices(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
              PaStreamCallbackFlags, void* userData)
{
    auto& stream = *static_cast<InstrumentPlayer::Stream*>(userData);
    auto* out = static_cast<float*>(output);
    if (stream.channels == 1) {
        stream.instrument->process(out, static_cast<int>(frames));
        return paContinue;
    }
    const auto channels = static_cast<unsigned long>(stream.channels);
    for (unsigned long done = 0; done < frames;) {
        const unsigned long piece = std::min<unsigned long>(frames - done, mixFrames);
        stream.instrument->process(stream.mono.data(), static_cast<int>(piece));
        for (unsigned long i = 0; i < piece; ++i)
            std::fill_n(out + (done + i) * channels, channels, stream.mono[i]);
        done += piece;
    }
    return paContinue;
}

PaStreamParameters outputParameters(PaDeviceIndex device, int channels)
{
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = channels;
    parameters.sampleFormat = paFloat32;
    // A key must sound at once: the device's low latency.
    parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowOutputLatency;
    return parameters;
}

// The device's own rate, where a note can play at it.
int deviceRate(PaDeviceIndex device)
{
    const double rate = Pa_GetDeviceInfo(device)->defaultSampleRate;
    if (!(rate >= lowestNoteRate && rate <= highestNoteRate))
        return fallbackRate;
    return static_cast<int>(std::lround(rate));
}

std::string errorText(PaError error)
{
    return Pa_GetErrorText(error);
}

// Opens and starts the stream on two channels, or on one where the device
// refuses two; the last refusal when it takes neither.
PaError openStream(InstrumentPlayer::Stream& stream, PaDeviceIndex device, int rate)
{
    PaError error = paInvalidChannelCount;
    for (const int channels : {2, 1}) {
        if (Pa_GetDeviceInfo(device)->maxOutputChannels < channels)
            continue;
        stream.channels = channels;
        error = stream.output.open(outputParameters(device, channels), rate, mixVoices, &stream);
        if (error == paNoError)
            break;
    }
    return error;
}

}  // namespace

InstrumentPlayer::InstrumentPlayer() = default;

InstrumentPlayer::~InstrumentPlayer()
{
    stop();
}

bool InstrumentPlayer::start(std::string& reason)
{
    if (isRunning())
        return true;
    return startOnJack(reason) || startOnDevice(reason);
}

std::string InstrumentPlayer::rateChange(int rate) const
{
    return "the output device now runs at " + std::to_string(rate) + " Hz instead of " +
           std::to_string(live->rate()) + " Hz";
}

bool InstrumentPlayer::startOnJack(std::string& reason)
{
    auto client = std::make_unique<JackInstrumentClient>();
    if (!client->open(clientName, reason))
        return false;
    // The instrument outlives a stop, since MIDI threads may still hold it:
    // its notes are made for its own rate.
    if (live == nullptr)
        live = std::make_unique<LiveInstrument>(client->rate());
    if (live->rate() != client->rate()) {
        reason = rateChange(client->rate());
        return false;
    }
    if (!client->start(live.get(), reason))
        return false;
    jack = std::move(client);
    return true;
}

bool InstrumentPlayer::startOnDevice(std::string& reason)
{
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
    const int rate = live != nullptr ? live->rate() : deviceRate(device);
    if (live == nullptr)
        live = std::make_unique<LiveInstrument>(rate);
    auto opened = std::make_unique<Stream>();
    opened->instrument = live.get();
    if (const PaError error = openStream(*opened, device, rate); error != paNoError) {
        const int wanted = deviceRate(device);
        soundServiceStop();
        reason = wanted != rate ? rateChange(wanted) : errorText(error);
        return false;
    }
    stream = std::move(opened);
    return true;
}

void InstrumentPlayer::stop()
{
    jack.reset();
    endStream(stream);
}

int InstrumentPlayer::channels() const
{
    if (jack != nullptr)
        return 2;
    return stream != nullptr ? stream->channels : 0;
}
