#include "SoundIO.h"

#include "SoundDevice.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace {

constexpr int bufferCount = 4;

// The output half. The flag and the index outlive a close on purpose: the
// next open sets both again.
SoundOutDevice* outDevice = nullptr;
SoundFormat* outFormat = nullptr;
SoundHeader* outHeaders = nullptr;   // bufferCount headers, one per buffer
std::int16_t* outBuffers[bufferCount] = {};
int outIndex = 0;
// 1 while no block of ours is in the device. Raised by soundCallback on the
// device's thread, cleared and polled by the caller's thread.
std::atomic<int> outReady{0};

// The capture half: one header, handed to the device with each buffer in turn.
SoundInDevice* inDevice = nullptr;
SoundFormat* inFormat = nullptr;
SoundHeader* inHeader = nullptr;
std::int16_t* inBuffers[bufferCount] = {};
int inIndex = 0;
// 1 once the buffer with the device has been filled and not yet read.
std::atomic<int> inReady{0};

// Prints one failure line on standard output. Flushed at once: when the
// output is a pipe or a file the line would otherwise wait for the program's
// exit, long after the failure, or be lost with a crash.
void printNow(const char* format, va_list arguments)
{
    std::vprintf(format, arguments);
    std::fflush(stdout);
}

__attribute__((format(printf, 1, 2))) void report(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printNow(format, arguments);
    va_end(arguments);
}

// report, giving the failure result.
__attribute__((format(printf, 1, 2))) int reportFailure(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printNow(format, arguments);
    va_end(arguments);
    return 0;
}

// Each thread opens and plays on its own (Play on a worker, Loop on the
// window's thread), so each keeps its own last reason.
thread_local std::string outFailure;

// Busy, as the caller expects to hold its thread until the report comes;
// yielding keeps the device's thread running on a machine with few cores.
void waitUntilSet(const std::atomic<int>& flag)
{
    while (flag.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();
}

void releaseBuffers(std::int16_t* (&buffers)[bufferCount])
{
    for (std::int16_t*& buffer : buffers) {
        delete[] buffer;
        buffer = nullptr;
    }
}

// Allocates every buffer; returns the number of the first one that could not
// be allocated, or -1 when all were.
int allocateBuffers(std::int16_t* (&buffers)[bufferCount], std::size_t bytes)
{
    for (int i = 0; i < bufferCount; ++i) {
        buffers[i] = bytes == 0 ? nullptr : new (std::nothrow) std::int16_t[bytes / 2];
        if (buffers[i] == nullptr)
            return i;
    }
    return -1;
}

// A failed open gives back what it took, so that nothing leaks and the
// service is not left started for a device that never opened.
void releaseOutput()
{
    releaseBuffers(outBuffers);
    delete[] outHeaders;
    outHeaders = nullptr;
    if (outDevice != nullptr) {
        deviceOutClose(outDevice);
        outDevice = nullptr;
    }
    delete outFormat;
    outFormat = nullptr;
    soundServiceStop();
}

void releaseInput()
{
    releaseBuffers(inBuffers);
    if (inDevice != nullptr) {
        deviceInClose(inDevice);
        inDevice = nullptr;
    }
    delete inHeader;
    inHeader = nullptr;
    delete inFormat;
    inFormat = nullptr;
    soundServiceStop();
}

}  // namespace

SoundFormat makeSoundFormat(int rate, int channels)
{
    SoundFormat format;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = 2 * channels;
    format.avgBytesPerSec = rate * channels * 2;
    return format;
}

std::size_t soundBufferBytes(const SoundFormat& format, int frames)
{
    if (frames < 1 || format.blockAlign < 1)
        return 0;
    return static_cast<std::size_t>(format.blockAlign) * static_cast<std::size_t>(frames);
}

std::string soundOutFailure()
{
    return outFailure;
}

int reportSoundOutFailure(const char* operation, const std::string& reason, int error)
{
    report("%s() : %s\n", operation, reason.c_str());
    outFailure = reason;
    if (error != 0)
        outFailure += std::string(" (") + deviceErrorText(error) + ")";
    return 0;
}

int soundOutOpen(int rate, int channels, int frames)
{
    outFailure.clear();
    const char* const operation = "soundOutOpen";
    if (soundServiceStart() != 0)
        return reportSoundOutFailure(operation, "Couldn't find any audio outputs");
    if (!soundServiceHasOutput()) {
        soundServiceStop();
        return reportSoundOutFailure(operation, "Couldn't find any audio outputs");
    }

    outHeaders = new (std::nothrow) SoundHeader[bufferCount];
    outFormat = new (std::nothrow) SoundFormat;
    if (outHeaders == nullptr || outFormat == nullptr) {
        releaseOutput();
        return reportSoundOutFailure(operation, "Error allocating shared memory structures");
    }
    *outFormat = makeSoundFormat(rate, channels);

    if (const int error = deviceOutOpen(outDevice, rate, channels); error != 0) {
        releaseOutput();
        return reportSoundOutFailure(operation, "Error " + std::to_string(error) + " opening audio output device", error);
    }

    const std::size_t bytes = soundBufferBytes(*outFormat, frames);
    if (const int failed = allocateBuffers(outBuffers, bytes); failed >= 0) {
        releaseOutput();
        return reportSoundOutFailure(operation, "Error allocating buffer " + std::to_string(failed));
    }
    for (int i = 0; i < bufferCount; ++i) {
        outHeaders[i] = SoundHeader{};
        outHeaders[i].bufferLength = bytes;
        outHeaders[i].data = outBuffers[i];
    }

    outIndex = 0;
    outReady.store(1, std::memory_order_release);
    return 1;
}

int soundOutQueue(const std::int16_t* data)
{
    waitUntilSet(outReady);
    // Cleared before the write, so the new block's done report cannot be lost.
    outReady.store(0, std::memory_order_release);

    outIndex = (outIndex + 1) % bufferCount;
    SoundHeader& header = outHeaders[outIndex];
    std::memcpy(header.data, data, header.bufferLength);

    if (deviceOutWrite(outDevice, header) != 0) {
        // The device holds no block of ours, so no done report will come:
        // a later queue or waiting close must not wait for one.
        outReady.store(1, std::memory_order_release);
        return reportSoundOutFailure("soundOutQueue", "Error while playing buffer " + std::to_string(outIndex));
    }
    return 1;
}

void soundOutClose(int wait)
{
    if (wait != 0)
        waitUntilSet(outReady);
    else
        deviceOutReset(outDevice);
    releaseOutput();
}

int soundInOpen(int rate, int channels, int frames)
{
    if (soundServiceStart() != 0)
        return reportFailure("soundInOpen() : Couldn't find any audio inputs\n");
    if (!soundServiceHasInput()) {
        soundServiceStop();
        return reportFailure("soundInOpen() : Couldn't find any audio inputs\n");
    }

    inHeader = new (std::nothrow) SoundHeader;
    inFormat = new (std::nothrow) SoundFormat;
    if (inHeader == nullptr || inFormat == nullptr) {
        releaseInput();
        return reportFailure("soundInOpen() : Error allocating shared memory structures\n");
    }
    *inFormat = makeSoundFormat(rate, channels);
    inHeader->bufferLength = soundBufferBytes(*inFormat, frames);

    if (const int error = deviceInOpen(inDevice, rate, channels); error != 0) {
        releaseInput();
        return reportFailure("soundInOpen() : Error %d opening audio input device\n", error);
    }
    if (const int failed = allocateBuffers(inBuffers, inHeader->bufferLength); failed >= 0) {
        releaseInput();
        return reportFailure("soundInOpen() : Error allocating input buffer %d\n", failed);
    }

    inIndex = 0;
    inHeader->data = inBuffers[0];
    // Cleared before the device gets a buffer, so its filled report cannot
    // meet a flag left at 1 by an earlier capture.
    inReady.store(0, std::memory_order_release);

    if (deviceInAddBuffer(inDevice, inHeader) != 0) {
        releaseInput();
        return reportFailure("soundInOpen() : Error adding buffer\n");
    }
    if (const int error = deviceInStart(inDevice); error != 0) {
        releaseInput();
        return reportFailure("soundInOpen() : Error %d starting recording\n", error);
    }
    return 1;
}

int soundInRead(std::int16_t* dst)
{
    waitUntilSet(inReady);
    inReady.store(0, std::memory_order_release);

    const std::int16_t* filled = inHeader->data;
    const std::size_t bytesRecorded = inHeader->bytesRecorded;

    inIndex = (inIndex + 1) % bufferCount;
    inHeader->data = inBuffers[inIndex];
    inHeader->bytesRecorded = 0;
    deviceInAddBuffer(inDevice, inHeader);

    // The device now fills another buffer, so this copy races nothing.
    std::memcpy(dst, filled, bytesRecorded / 2 * sizeof(std::int16_t));
    return static_cast<int>(inHeader->bufferLength / (2 * static_cast<std::size_t>(inFormat->channels)));
}

void soundInClose()
{
    waitUntilSet(inReady);
    if (const int error = deviceInStop(inDevice); error != 0)
        report("soundInClose() : Error %d while stopping recording\n", error);
    if (const int error = deviceInReset(inDevice); error != 0)
        report("soundInClose() : Error %d while resetting device\n", error);
    releaseBuffers(inBuffers);
    const int error = deviceInClose(inDevice);
    inDevice = nullptr;
    if (error != 0)
        report("soundInClose() : Error %d while closing device\n", error);
    releaseInput();
}

void soundCallback(SoundDevice, unsigned message, std::uintptr_t, std::uintptr_t, std::uintptr_t)
{
    if (message == soundOutDoneMessage)
        outReady.store(1, std::memory_order_release);
    else if (message == soundInDataMessage)
        inReady.store(1, std::memory_order_release);
}

int soundOutBufferIndex() { return outIndex; }
std::size_t soundOutBufferLength() { return outHeaders != nullptr ? outHeaders[0].bufferLength : 0; }
int soundOutIsReady() { return outReady.load(std::memory_order_acquire); }
const SoundFormat* soundOutFormat() { return outFormat; }
int soundInBufferIndex() { return inIndex; }
std::size_t soundInBufferLength() { return inHeader != nullptr ? inHeader->bufferLength : 0; }
int soundInIsReady() { return inReady.load(std::memory_order_acquire); }

const std::int16_t* soundInBuffer(int i)
{
    return (i >= 0 && i < bufferCount) ? inBuffers[i] : nullptr;
}
