#pragma once

// What the sound module needs from the platform's audio service, and nothing
// more. SoundIO.cpp holds the module's rules (flags, buffers, rotation,
// messages); an implementation of this header holds one back end's calls
// (PortAudioDevice.cpp). A device reports a block played or a buffer filled
// only by calling soundCallback from its own thread.
//
// Every int result is 0 for success or the back end's own error number, which
// is what the module's messages print.

#include <cstddef>
#include <cstdint>

// One buffer as handed to a device.
struct SoundHeader {
    std::int16_t* data = nullptr;
    std::size_t bufferLength = 0;   // bytes
    // Capture: bytes the device wrote, set before its filled report.
    std::size_t bytesRecorded = 0;
};

struct SoundOutDevice;
struct SoundInDevice;

// The back end's words for one of its error numbers.
const char* deviceErrorText(int error);

// Starts the audio service for one device; each successful start is matched
// by one stop. A failed start needs no stop.
int soundServiceStart();
void soundServiceStop();
bool soundServiceHasOutput();
// The device every sound goes to, a PortAudio device index: a running JACK
// server's, where there is one (musicians who run JACK play through it),
// else the system's default output. Negative when there is none.
int soundServiceOutputDevice();
// That device's own rate, in hertz; 0 when there is none.
int soundServiceOutputRate();
bool soundServiceHasInput();

// Opens the default output device for 16-bit PCM, ready to play at once.
// Mono blocks at a rate the device will not run at are played at its own
// rate, each converted to it (BlockConversion).
int deviceOutOpen(SoundOutDevice*& device, int rate, int channels);
// Starts playing the header's block and returns at once; the done report
// comes once its last sample has left the device. A device that has not
// reported the block before done must not be given another.
int deviceOutWrite(SoundOutDevice* device, const SoundHeader& header);
// Stops at once; a block still playing is reported done before this returns.
void deviceOutReset(SoundOutDevice* device);
void deviceOutClose(SoundOutDevice* device);

// Opens the default input device for 16-bit PCM; nothing is recorded yet.
int deviceInOpen(SoundInDevice*& device, int rate, int channels);
// Hands the device the buffer to fill next. Sound that arrives while the
// device holds no buffer is not recorded.
int deviceInAddBuffer(SoundInDevice* device, SoundHeader* header);
int deviceInStart(SoundInDevice* device);
int deviceInStop(SoundInDevice* device);
// Takes back a buffer still with the device, reporting it filled.
int deviceInReset(SoundInDevice* device);
int deviceInClose(SoundInDevice* device);
