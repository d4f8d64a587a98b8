#pragma once

// Sound files: a waveform buffer written as a mono file at the buffer's
// rate, in the formats people use, through libsndfile. Shared by the
// renderer and the window's Export Sound; no window code here.

#include "ReplaceFile.h"
#include "Wave1.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

enum class SoundFileFormat {
    wav16,      // WAV, exactly the 16-bit samples that Play sends to the device
    wav24,      // WAV, the same conversion at 24-bit full scale (8388607)
    wavFloat,   // WAV, the 32-bit float samples unchanged
    flac16,     // FLAC, the 16-bit samples of wav16, packed without loss
    oggVorbis,  // Ogg Vorbis, made from the float samples; lossy
};

struct SoundFileType {
    SoundFileFormat format;
    std::string_view description;  // for a file dialog: "WAV sound, 16-bit"
    std::string_view extension;    // without the dot: "wav"
    std::string_view name;         // the renderer's word for it: "wav16"
};

// Every type, in the order a save dialog offers them; WAV 16-bit first.
std::span<const SoundFileType> soundFileTypes();
const SoundFileType& soundFileType(SoundFileFormat format);
// The type called `name` ("wav16", "wav24", "float", "flac", "ogg"), if any.
std::optional<SoundFileFormat> soundFileFormatNamed(std::string_view name);

// A file name whose extension names no type this module writes.
class SoundFileTypeError : public FileError {
public:
    using FileError::FileError;
};

struct SoundFileChoice {
    std::filesystem::path path;  // the file to write
    SoundFileFormat format;
};

// What a save dialog's answer asks for, given the type chosen in the dialog.
// An extension that names a format decides it, in any case of letters
// (.wav, .flac, .ogg, .oga); ".wav" keeps the depth of a chosen WAV type and
// is 16-bit otherwise. With no extension the chosen type decides and its
// extension is added to the path. Any other extension throws
// SoundFileTypeError, whose message names the file and the known types.
SoundFileChoice chooseSoundFile(const std::filesystem::path& path, SoundFileFormat chosen);

// Writes the file whole or not at all, through ReplaceFile: it replaces an
// existing file only once it has been read back complete, with the expected
// format and number of samples. Equal sounds give equal files, byte for byte:
// no time stamp and no chance number goes in. Throws FileError naming path.
void writeSoundFile(const std::filesystem::path& path, const Wave1& wave, SoundFileFormat format);
