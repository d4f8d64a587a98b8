#include "SoundPlayer.h"

#include "SoundIO.h"

#include <chrono>

SoundPlayer::~SoundPlayer()
{
    stop();
}

void SoundPlayer::play(std::vector<std::int16_t> block, int rate)
{
    stop();
    if (block.empty())
        return;
    stopRequested.store(false);
    playing.store(true, std::memory_order_release);
    worker = std::thread(&SoundPlayer::run, this, std::move(block), rate);
}

void SoundPlayer::stop()
{
    stopRequested.store(true);
    if (worker.joinable())
        worker.join();
}

void SoundPlayer::run(std::vector<std::int16_t> block, int rate)
{
    // Only this thread touches the device module while the sound plays.
    bool refused = soundOutOpen(rate, 1, static_cast<int>(block.size())) == 0;
    if (!refused) {
        const int queued = soundOutQueue(block.data());
        refused = queued == 0;
        // The module's own close would wait for the block without a way out;
        // here the wait also watches for Stop.
        while (queued != 0 && soundOutIsReady() == 0 && !stopRequested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool heardWhole = queued != 0 && !stopRequested.load();
        soundOutClose(heardWhole ? 1 : 0);
    }
    if (refused && onFailure)
        onFailure(soundOutFailure());
    playing.store(false, std::memory_order_release);
}
