// The sound devices on PortAudio: the default output and input devices in
// callback mode, 16-bit interleaved samples. PortAudio has no prepare and
// unprepare steps, so those have no counterpart here.

#include "SoundDevice.h"
#include "SoundIO.h"
#include "ThreadPriority.h"

#include "BlockConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <portaudio.h>
#if defined(__linux__)
#include <pa_jack.h>
#endif

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#endif

namespace {

#if defined(__linux__)
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void ignoreJackMessage(const char*) {}
#endif

// Looking for devices, ALSA and JACK print up to a hundred lines on standard
// error about every device they cannot reach, which on a machine without a
// sound server is all of them. The module's own reports go to standard output
// and stay. Nor should merely looking for devices start a JACK server.
void silenceLibraryNoise()
{
#if defined(__linux__)
    static bool silenced = false;
    if (silenced)
        return;
    snd_lib_error_set_handler(ignoreAlsaError);
    jack_set_error_function(ignoreJackMessage);
    jack_set_info_function(ignoreJackMessage);
    setenv("JACK_NO_START_SERVER", "1", 0);
    // How the program's sound appears among a JACK server's clients.
    PaJack_SetClientName("Tonalis1");
    silenced = true;
#endif
}

int checkFormat(int rate, int channels)
{
    if (rate < 1)
        return paInvalidSampleRate;
    if (channels < 1)
        return paInvalidChannelCount;
    return paNoError;
}

// A recording is never listened to as it is made, so its device buffer can
// be deep: one that a busy machine starved would lose what was played.
constexpr double captureLatencySeconds = 0.2;

PaStreamParameters defaultDevice(PaDeviceIndex device, int channels, bool output)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = channels;
    parameters.sampleFormat = paInt16;
    // The high latency: the caller waits for a whole block anyway, and a
    // larger device buffer keeps a busy machine from starving the stream.
    parameters.suggestedLatency = output ? info->defaultHighOutputLatency
                                         : std::max(captureLatencySeconds, info->defaultHighInputLatency);
    return parameters;
}

}  // namespace

// The output stream runs from open to close, playing silence while it has no
// block. Stopping and starting it for each block would be simpler, but
// PortAudio 19.6 deadlocks in Pa_StartStream when the sound server has gone
// away since the stream was opened; a stream that is already running just
// ends, and the module hears of it.
struct SoundOutDevice {
    PaStream* stream = nullptr;
    int channels = 0;
    double rate = 0;
    // The rate of the blocks handed over, where the device plays at another
    // (rate): each block is converted on the caller's thread first. The
    // block before has been reported done by then, so one buffer serves.
    int blockRate = 0;
    std::vector<std::int16_t> converted;
    // A block handed over by the caller's thread and not yet taken up by
    // PortAudio's thread; its length is written before it is published.
    std::atomic<const std::int16_t*> handedOver{nullptr};
    unsigned long handedOverFrames = 0;
    // The stream has stopped for good; it will take no more blocks.
    std::atomic<bool> ended{false};
    // Silence to give up after if the stream's clock never reaches heardBy.
    unsigned long paddingLimit = 0;

    // Only PortAudio's thread touches the rest while the stream runs.
    const std::int16_t* block = nullptr;  // the block playing, or null
    unsigned long blockFrames = 0;
    unsigned long playedFrames = 0;
    unsigned long paddedFrames = 0;
    // Stream time by which the block's last sample has surely been heard.
    double heardBy = 0;
    RealTimeRequest realTime;
};

// The capture device fills the buffer it has been handed, if any.
struct SoundInDevice {
    PaStream* stream = nullptr;
    int channels = 0;
    // The buffer being filled, or null. Handed over by the caller's thread
    // and taken back, once, by whichever side reports it filled.
    std::atomic<SoundHeader*> header{nullptr};
    std::size_t filledFrames = 0;
    // The stream has stopped for good; it will fill nothing more.
    std::atomic<bool> ended{false};
    RealTimeRequest realTime;
};

namespace {

void takeUpHandedOverBlock(SoundOutDevice& device)
{
    device.block = device.handedOver.exchange(nullptr, std::memory_order_acquire);
    if (device.block == nullptr)
        return;
    device.blockFrames = device.handedOverFrames;
    device.playedFrames = 0;
    device.paddedFrames = 0;
}

void reportPlayed(SoundOutDevice& device)
{
    device.block = nullptr;
    soundCallback(device.stream, soundOutDoneMessage, 0, 0, 0);
}

// PortAudio's ALSA back end drops whatever is still in the device when a
// stream stops, both after paComplete and on Pa_StopStream: the last 30 ms or
// so of a block would never sound if the block were reported done once it had
// been handed to PortAudio. So it is reported only once the stream's clock has
// passed the moment its last sample leaves the device, plus one buffer to
// spare; silence follows it meanwhile.
int playCallback(const void*, void* output, unsigned long frames,
                 const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* userData)
{
    SoundOutDevice& device = *static_cast<SoundOutDevice*>(userData);
    device.realTime.makeOnce();
    if (device.block == nullptr)
        takeUpHandedOverBlock(device);

    auto* out = static_cast<std::int16_t*>(output);
    const unsigned long channels = static_cast<unsigned long>(device.channels);
    unsigned long real = 0;
    if (device.block != nullptr) {
        real = std::min(frames, device.blockFrames - device.playedFrames);
        std::copy_n(device.block + device.playedFrames * channels, real * channels, out);
    }
    std::fill(out + real * channels, out + frames * channels, std::int16_t{0});
    if (device.block == nullptr)
        return paContinue;

    device.playedFrames += real;
    if (real == 0)
        device.paddedFrames += frames;
    else if (device.playedFrames == device.blockFrames)
        device.heardBy = time->outputBufferDacTime + static_cast<double>(real + frames) / device.rate;
    const bool heard = device.playedFrames == device.blockFrames &&
                       (time->currentTime >= device.heardBy || device.paddedFrames >= device.paddingLimit);
    if (heard)
        reportPlayed(device);
    return paContinue;
}

// PortAudio calls this on its own thread once the stream has stopped: on an
// abort, or for good on a failure such as the sound server going away. A
// block still playing or waiting will never be heard: report it done.
void playFinished(void* userData)
{
    SoundOutDevice& device = *static_cast<SoundOutDevice*>(userData);
    device.ended.store(true);
    if (device.block == nullptr)
        takeUpHandedOverBlock(device);
    if (device.block != nullptr)
        reportPlayed(device);
}

void reportFilled(SoundInDevice& device)
{
    SoundHeader* header = device.header.exchange(nullptr);
    if (header == nullptr)
        return;
    header->bytesRecorded = device.filledFrames * 2 * static_cast<std::size_t>(device.channels);
    soundCallback(device.stream, soundInDataMessage, 0, 0, 0);
}

// Sound that arrives while no buffer is with the device is not recorded.
int captureCallback(const void* input, void*, unsigned long frames,
                    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData)
{
    SoundInDevice& device = *static_cast<SoundInDevice*>(userData);
    device.realTime.makeOnce();
    SoundHeader* header = device.header.load(std::memory_order_acquire);
    if (header == nullptr || input == nullptr)
        return paContinue;

    const std::size_t channels = static_cast<std::size_t>(device.channels);
    const std::size_t capacity = header->bufferLength / (2 * channels);
    const std::size_t taken = std::min<std::size_t>(frames, capacity - device.filledFrames);
    std::memcpy(header->data + device.filledFrames * channels, input, taken * channels * 2);
    device.filledFrames += taken;
    if (device.filledFrames == capacity)
        reportFilled(device);
    return paContinue;
}

// A capture stream stops for good on a failure (the sound server gone, say):
// hand back the buffer it was filling, so that no reader waits for ever.
void captureFinished(void* userData)
{
    SoundInDevice& device = *static_cast<SoundInDevice*>(userData);
    device.ended.store(true);
    reportFilled(device);
}

}  // namespace

const char* deviceErrorText(int error)
{
    return Pa_GetErrorText(error);
}

int soundServiceStart()
{
    silenceLibraryNoise();
    return Pa_Initialize();
}

void soundServiceStop()
{
    Pa_Terminate();
}

bool soundServiceHasOutput()
{
    return soundServiceOutputDevice() != paNoDevice;
}

int soundServiceOutputDevice()
{
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (jack >= 0) {
        const PaHostApiInfo* info = Pa_GetHostApiInfo(jack);
        if (info != nullptr && info->defaultOutputDevice != paNoDevice)
            return info->defaultOutputDevice;
    }
    return Pa_GetDefaultOutputDevice();
}

bool soundServiceHasInput()
{
    return Pa_GetDefaultInputDevice() != paNoDevice;
}

int soundServiceOutputRate()
{
    const int device = soundServiceOutputDevice();
    return device < 0 ? 0 : static_cast<int>(std::lround(Pa_GetDeviceInfo(device)->defaultSampleRate));
}

namespace {

// The stream at the block's rate, or, where the device will not run at it
// (a JACK server runs at its own), at the device's own rate.
PaError openOutputStream(SoundOutDevice& device, int rate, int channels)
{
    const PaStreamParameters parameters = defaultDevice(soundServiceOutputDevice(), channels, true);
    device.rate = rate;
    device.blockRate = rate;
    PaError error = Pa_OpenStream(&device.stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, playCallback, &device);
    const int own = soundServiceOutputRate();
    if (error == paInvalidSampleRate && channels == 1 && own > 0 && own != rate) {
        device.rate = own;
        error = Pa_OpenStream(&device.stream, nullptr, &parameters, own, paFramesPerBufferUnspecified,
                              paClipOff | paDitherOff, playCallback, &device);
    }
    return error;
}

}  // namespace

int deviceOutOpen(SoundOutDevice*& device, int rate, int channels)
{
    if (const int error = checkFormat(rate, channels); error != paNoError)
        return error;
    auto* opened = new SoundOutDevice;
    opened->channels = channels;
    PaError error = openOutputStream(*opened, rate, channels);
    if (error == paNoError)
        error = Pa_SetStreamFinishedCallback(opened->stream, playFinished);
    if (error == paNoError) {
        const double latency = Pa_GetStreamInfo(opened->stream)->outputLatency;
        opened->paddingLimit = static_cast<unsigned long>((latency + 1.0) * opened->rate);
        error = Pa_StartStream(opened->stream);
    }
    if (error != paNoError) {
        if (opened->stream != nullptr)
            Pa_CloseStream(opened->stream);
        delete opened;
        return error;
    }
    device = opened;
    return paNoError;
}

int deviceOutWrite(SoundOutDevice* device, const SoundHeader& header)
{
    if (device->ended.load())
        return paDeviceUnavailable;
    const std::int16_t* block = header.data;
    device->handedOverFrames = header.bufferLength / (2 * static_cast<std::size_t>(device->channels));
    if (device->blockRate != static_cast<int>(device->rate)) {
        try {
            device->converted =
                convertBlock({block, device->handedOverFrames}, device->blockRate, static_cast<int>(device->rate));
        } catch (const std::exception&) {
            return paInsufficientMemory;
        }
        block = device->converted.data();
        device->handedOverFrames = device->converted.size();
    }
    device->handedOver.store(block);
    // Checked after the hand-over: either this sees the stream's end, or the
    // end takes the block and reports it done.
    if (device->ended.load() && device->handedOver.exchange(nullptr) != nullptr)
        return paDeviceUnavailable;
    return paNoError;
}

void deviceOutReset(SoundOutDevice* device)
{
    if (Pa_IsStreamStopped(device->stream) == 0)
        Pa_AbortStream(device->stream);
}

void deviceOutClose(SoundOutDevice* device)
{
    deviceOutReset(device);
    Pa_CloseStream(device->stream);
    delete device;
}

int deviceInOpen(SoundInDevice*& device, int rate, int channels)
{
    if (const int error = checkFormat(rate, channels); error != paNoError)
        return error;
    auto* opened = new SoundInDevice;
    opened->channels = channels;
    const PaStreamParameters parameters = defaultDevice(Pa_GetDefaultInputDevice(), channels, false);
    PaError error = Pa_OpenStream(&opened->stream, &parameters, nullptr, rate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, captureCallback, opened);
    if (error == paNoError)
        error = Pa_SetStreamFinishedCallback(opened->stream, captureFinished);
    if (error != paNoError) {
        if (opened->stream != nullptr)
            Pa_CloseStream(opened->stream);
        delete opened;
        return error;
    }
    device = opened;
    return paNoError;
}

int deviceInAddBuffer(SoundInDevice* device, SoundHeader* header)
{
    device->filledFrames = 0;
    device->header.store(header);
    // Checked after the hand-over: either this sees the stream's end, or the
    // end's own report takes the buffer back.
    if (device->ended.load())
        reportFilled(*device);
    return paNoError;
}

int deviceInStart(SoundInDevice* device)
{
    return Pa_StartStream(device->stream);
}

int deviceInStop(SoundInDevice* device)
{
    if (Pa_IsStreamStopped(device->stream) != 0)
        return paNoError;
    return Pa_StopStream(device->stream);
}

int deviceInReset(SoundInDevice* device)
{
    reportFilled(*device);
    return paNoError;
}

int deviceInClose(SoundInDevice* device)
{
    const PaError error = Pa_CloseStream(device->stream);
    delete device;
    return error;
}
