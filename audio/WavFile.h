#pragma once

// Sound files: a waveform buffer written as a mono WAV file.

#include "Wave1.h"

#include <filesystem>

enum class WavFormat {
    Pcm16,    // exactly the 16-bit samples that Play sends to the device
    Float32,  // the samples unchanged
};

// Writes the whole file or nothing (the target is replaced only once the file
// is complete). Throws FileError with a message naming the file.
void writeWav(const std::filesystem::path& path, const Wave1& wave, WavFormat format);
