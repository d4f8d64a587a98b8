#pragma once

// The instrument file types, chosen by the file name's extension as sound
// files are, and the one call that writes either.

#include "ReplaceFile.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

class InstrumentProgress;
struct SamplerInstrument;

enum class InstrumentFormat {
    soundFont2,  // one .sf2 file
    sfz,         // a .sfz map and a folder of WAV files named after it
};

struct InstrumentFileType {
    InstrumentFormat format;
    std::string_view description;  // for a file dialog
    std::string_view extension;    // without the dot
};

// In the order a dialog offers them: SoundFont 2 first.
std::span<const InstrumentFileType> instrumentFileTypes();
const InstrumentFileType& instrumentFileType(InstrumentFormat format);

// A file name whose extension names no instrument type.
class InstrumentFileTypeError : public FileError {
public:
    using FileError::FileError;
};

struct InstrumentFileChoice {
    std::filesystem::path path;
    InstrumentFormat format;
};

// The type a name's extension names (.sf2, .sfz, in any case of letters).
// Throws InstrumentFileTypeError, naming the file and the known types, for
// any other extension and for none.
InstrumentFormat instrumentFormatOf(const std::filesystem::path& path);
// What a save dialog's answer asks for: the extension decides; a name
// without one gets the extension of the type chosen in the dialog.
InstrumentFileChoice chooseInstrumentFile(const std::filesystem::path& path, InstrumentFormat chosen);

// Writes the instrument whole or not at all. False, with nothing written,
// when cancelled through progress. Throws FileError.
bool writeInstrumentFile(const std::filesystem::path& path, const SamplerInstrument& instrument,
                         InstrumentFormat format, const InstrumentProgress* progress = nullptr);

// How many bytes an instrument written there takes: the SoundFont, or the
// SFZ map with every file of its samples' folder. 0 for nothing there.
std::uintmax_t instrumentFileBytes(const std::filesystem::path& path, InstrumentFormat format);
