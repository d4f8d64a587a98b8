/*
 * Maps a file name's extension to an instrument format and hands the instrument to that format's
 * writer. A dialog's answer goes through chooseInstrumentFile, whose path and format then suit
 * writeInstrumentFile and instrumentFileBytes; those two take the format as given and don't look
 * at the extension. One constant table supplies the dialog's list, the lookups and the extension
 * added to a bare name.
 */
#include "InstrumentFile.h"

#include "FileExtension.h"
#include "SfzWriter.h"
#include "SoundFontWriter.h"

#include <algorithm>
#include <array>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every InstrumentFormat needs a row, since instrumentFileType counts on finding one. Extensions
// stay in lower case here because only the file's own is lowered before comparing.
constexpr std::array<InstrumentFileType, 2> types{{
    {InstrumentFormat::soundFont2, "SoundFont 2 instrument", "sf2"},
    {InstrumentFormat::sfz, "SFZ instrument with WAV samples", "sfz"},
}};

}  // namespace

std::span<const InstrumentFileType> instrumentFileTypes()
{
    return types;
}

const InstrumentFileType& instrumentFileType(InstrumentFormat format)
{
    return *std::find_if(types.begin(), types.end(), [&](const InstrumentFileType& t) { return t.format == format; });
}

InstrumentFormat instrumentFormatOf(const fs::path& path)
{
    const std::string extension = extensionOf(path);
    for (const InstrumentFileType& type : types)
        if (lowerCase(extension) == type.extension)
            return type.format;
    const std::string named = extension.empty() ? "a name without an extension" : "\"." + extension + "\"";
    throw InstrumentFileTypeError(cannotWrite(path, named + " is no instrument file type known here (.sf2, .sfz)"));
}

InstrumentFileChoice chooseInstrumentFile(const fs::path& path, InstrumentFormat chosen)
{
    if (path.has_extension())
        return {path, instrumentFormatOf(path)};
    fs::path withExtension = path;
    // Joined to the name without a separator: "Piano" with sfz chosen becomes "Piano.sfz".
    withExtension += "." + std::string(instrumentFileType(chosen).extension);
    return {withExtension, chosen};
}

bool writeInstrumentFile(const fs::path& path, const SamplerInstrument& instrument, InstrumentFormat format,
                         const InstrumentProgress* progress)
{
    if (format == InstrumentFormat::sfz)
        return writeSfz(path, instrument, progress);
    return writeSoundFont(path, instrument, progress);
}

std::uintmax_t instrumentFileBytes(const fs::path& path, InstrumentFormat format)
{
    std::error_code error;
    std::uintmax_t bytes = fs::is_regular_file(path, error) ? fs::file_size(path, error) : 0;
    if (format != InstrumentFormat::sfz)
        return error ? 0 : bytes;
    // The stem is cleaned by the writer's own rule: "Bass#1.sfz" has its samples in "Bass_1".
    const fs::path folder = path.parent_path() / sfzFolderName(path.stem().string());
    // A folder that can't be opened gives an empty loop, so the map counts alone.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += entry.file_size(error);
    return bytes;
}
