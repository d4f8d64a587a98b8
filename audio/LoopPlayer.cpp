#include "LoopPlayer.h"

#include "BlockConversion.h"
#include "CallbackStream.h"
#include "SoundDevice.h"
#include "SoundIO.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include <portaudio.h>

namespace {
using Block = std::vector<std::int16_t>;

// The device buffer Loop asks for. A block changes only at a repetition
// boundary, so a deep buffer costs nothing but the time until an edit is
// heard (this much more at most); it lets the sound ride out the moments in
// which renders and the window keep the callback's thread from running,
// where the device's own suggestion (about 35 ms on PulseAudio) gave gaps.
constexpr double loopLatencySeconds = 0.2;
}  // namespace

struct LoopPlayer::Stream {
    CallbackStream output;
    // The blocks' rate and the device's, which differ where the device will
    // not run at the blocks' (each block is then converted before it is handed over).
    int blockRate = 0;
    int deviceRate = 0;
    // Only the callback touches these two while the stream runs.
    std::unique_ptr<Block> playing;
    std::size_t position = 0;
    // Handed between the threads under the lock.
    std::mutex lock;
    std::unique_ptr<Block> pending;   // the next block, not yet playing
    std::unique_ptr<Block> retired;   // played out, for the caller to free
    std::atomic<bool> ended{false};   // the stream stopped by itself (the server went away)
};

namespace {

// At a repetition boundary: the pending block takes over, if the lock is free
// at once and the last retired block has been collected; otherwise the old
// block plays once more.
void takeUpPending(LoopPlayer::Stream& stream)
{
    std::unique_lock<std::mutex> guard(stream.lock, std::try_to_lock);
    if (!guard.owns_lock() || stream.pending == nullptr || stream.retired != nullptr)
        return;
    stream.retired = std::move(stream.playing);
    stream.playing = std::move(stream.pending);
}

int loopCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* userData)
{
    auto& stream = *static_cast<LoopPlayer::Stream*>(userData);
    auto* out = static_cast<std::int16_t*>(output);
    std::size_t written = 0;
    while (written < frames) {
        if (stream.position == stream.playing->size()) {
            stream.position = 0;
            takeUpPending(stream);
        }
        const std::size_t n = std::min<std::size_t>(frames - written, stream.playing->size() - stream.position);
        std::copy_n(stream.playing->data() + stream.position, n, out + written);
        written += n;
        stream.position += n;
    }
    return paContinue;
}

void loopFinished(void* userData)
{
    static_cast<LoopPlayer::Stream*>(userData)->ended.store(true);
}

// The sound module's own words, so that Play and Loop fail alike.
bool refuse(const std::string& reason, int error = 0)
{
    reportSoundOutFailure("soundOutOpen", reason, error);
    return false;
}

}  // namespace

LoopPlayer::LoopPlayer() = default;

LoopPlayer::~LoopPlayer()
{
    stop();
}

bool LoopPlayer::start(std::vector<std::int16_t> block, int rate)
{
    stop();
    if (block.empty())
        return false;
    if (soundServiceStart() != 0)
        return refuse("Couldn't find any audio outputs");
    if (!soundServiceHasOutput()) {
        soundServiceStop();
        return refuse("Couldn't find any audio outputs");
    }
    auto opened = std::make_unique<Stream>();
    PaStreamParameters parameters{};
    parameters.device = soundServiceOutputDevice();
    parameters.channelCount = 1;
    parameters.sampleFormat = paInt16;
    // A starved stream would put gaps into what must be one unbroken sound.
    parameters.suggestedLatency =
        std::max(loopLatencySeconds, Pa_GetDeviceInfo(parameters.device)->defaultHighOutputLatency);
    opened->blockRate = opened->deviceRate = rate;
    opened->playing = std::make_unique<Block>(std::move(block));
    PaError error = opened->output.open(parameters, rate, loopCallback, opened.get(), loopFinished);
    if (const int own = soundServiceOutputRate(); error == paInvalidSampleRate && own > 0 && own != rate) {
        opened->deviceRate = own;
        opened->playing = std::make_unique<Block>(convertBlock(*opened->playing, rate, own, true));
        error = opened->output.open(parameters, own, loopCallback, opened.get(), loopFinished);
    }
    if (error != paNoError) {
        soundServiceStop();
        return refuse("Error " + std::to_string(error) + " opening audio output device", error);
    }
    stream = std::move(opened);
    return true;
}

void LoopPlayer::replace(std::vector<std::int16_t> block)
{
    if (stream == nullptr || block.empty())
        return;
    auto next = std::make_unique<Block>(convertBlock(block, stream->blockRate, stream->deviceRate, true));
    std::unique_ptr<Block> unplayed;
    std::unique_ptr<Block> collected;
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        unplayed = std::move(stream->pending);
        collected = std::move(stream->retired);
        stream->pending = std::move(next);
    }
    // Freed here, outside the lock the callback tries.
}

void LoopPlayer::stop()
{
    endStream(stream);
}

bool LoopPlayer::isLooping() const
{
    return stream != nullptr && !stream->ended.load();
}
