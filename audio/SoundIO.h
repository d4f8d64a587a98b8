#pragma once

// The sound device module: plays blocks of signed 16-bit PCM on the default
// output device and records them from the default input device.
//
// It is procedural on purpose: free functions over module-level state, one
// output and one capture device open at a time. Operations report failure by
// printing one line to standard output that begins with their name and
// returning 0; they return 1 on success. Every wait is a busy wait on a ready
// flag that only soundCallback sets, on the device service's own thread.
//
// Calling order, which the module trusts and does not check:
//   soundOutOpen, any number of soundOutQueue, soundOutClose;
//   soundInOpen, any number of soundInRead, soundInClose.

#include <cstddef>
#include <cstdint>
#include <string>

// The back end's handle of an open device, as soundCallback receives it.
using SoundDevice = void*;

// The two reports soundCallback acts on; every other message is ignored.
constexpr unsigned soundOutDoneMessage = 957;  // an output block has been heard whole
constexpr unsigned soundInDataMessage = 960;   // a capture buffer has been filled

// The sample format handed to a device. Only 16-bit PCM is ever used.
struct SoundFormat {
    int formatTag = 1;  // PCM
    int channels = 0;
    int samplesPerSec = 0;
    int blockAlign = 0;       // bytes per frame
    int avgBytesPerSec = 0;
    int bitsPerSample = 16;
};

// The format of rate frames per second of `channels` interleaved 16-bit samples.
SoundFormat makeSoundFormat(int rate, int channels);
// Bytes in one buffer of `frames` frames; 0 when frames is below 1, since no
// such buffer can be allocated.
std::size_t soundBufferBytes(const SoundFormat& format, int frames);

// Why output failed last on the calling thread, for a person to read: the
// module's line without the operation's name ("Couldn't find any audio
// outputs"), with the back end's own words where it gave an error number.
// Empty when nothing has failed on this thread since its last soundOutOpen.
std::string soundOutFailure();
// What a player that opens the output device its own way (Loop) says when
// that fails: the module's line for `operation`, printed as every failure
// line is, and `reason` kept for soundOutFailure. Returns 0.
int reportSoundOutFailure(const char* operation, const std::string& reason, int error = 0);

// Output. Open prepares four buffers of `frames` frames each; every queued
// block is exactly one buffer long.
int soundOutOpen(int rate, int channels, int frames);
// Waits until the block queued before has been heard, copies this block into
// the next buffer and starts it playing; returns without waiting for it.
int soundOutQueue(const std::int16_t* data);
// wait != 0: returns once the block queued last has been heard whole.
// wait == 0: stops the sound at once. Either way the device is closed.
void soundOutClose(int wait);

// Capture. Open starts recording into buffer 0 of four.
int soundInOpen(int rate, int channels, int frames);
// Waits until the device has filled the buffer it holds, hands it the next
// one and copies the filled one's recorded samples to dst (room for
// channels * frames samples). Returns the frames per buffer.
int soundInRead(std::int16_t* dst);
// Waits until the buffer with the device has been filled, then stops
// recording and closes the device.
void soundInClose();

// Called by the device service on its own thread for both devices. It only
// raises the ready flag that `message` names.
void soundCallback(SoundDevice device, unsigned message, std::uintptr_t instance,
                   std::uintptr_t param1, std::uintptr_t param2);

// Read-only views of the module state, for tests and diagnostics.
int soundOutBufferIndex();             // buffer queued last (0 to 3)
std::size_t soundOutBufferLength();    // bytes per output buffer; 0 when closed
int soundOutIsReady();                 // 1: no block of ours is in the device
const SoundFormat* soundOutFormat();   // null when closed
int soundInBufferIndex();              // buffer with the device (0 to 3)
std::size_t soundInBufferLength();     // bytes per capture buffer; 0 when closed
int soundInIsReady();                  // 1: the buffer with the device is full
// Capture buffer i (0 to 3) as it stands; null when closed.
const std::int16_t* soundInBuffer(int i);
