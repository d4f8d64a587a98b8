#include "SoundFile.h"

#include "FileExtension.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::array<SoundFileType, 5> types{{
    {SoundFileFormat::wav16, "WAV sound, 16-bit", "wav", "wav16"},
    {SoundFileFormat::wav24, "WAV sound, 24-bit", "wav", "wav24"},
    {SoundFileFormat::wavFloat, "WAV sound, 32-bit float", "wav", "float"},
    {SoundFileFormat::flac16, "FLAC sound, 16-bit", "flac", "flac"},
    {SoundFileFormat::oggVorbis, "Ogg Vorbis sound", "ogg", "ogg"},
}};

bool isWav(SoundFileFormat format)
{
    return soundFileType(format).extension == "wav";
}

// The format an extension (without its dot) names by itself.
std::optional<SoundFileFormat> formatOfExtension(const std::string& extension)
{
    const std::string lower = lowerCase(extension);
    if (lower == "wav")
        return SoundFileFormat::wav16;
    if (lower == "flac")
        return SoundFileFormat::flac16;
    if (lower == "ogg" || lower == "oga")
        return SoundFileFormat::oggVorbis;
    return std::nullopt;
}

int sndfileFormat(SoundFileFormat format)
{
    switch (format) {
    case SoundFileFormat::wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFileFormat::wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SoundFileFormat::wavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SoundFileFormat::flac16:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileFormat::oggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return 0;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// 24-bit samples as libsndfile takes them: in the top bits of an int.
std::vector<int> pcm24AsInts(const Wave1& wave)
{
    std::vector<std::int32_t> block = wave.toPcm24();
    for (std::int32_t& sample : block)
        sample = static_cast<std::int32_t>(static_cast<std::uint32_t>(sample) << 8);
    return {block.begin(), block.end()};
}

const float* floatsOf(const Wave1& wave)
{
    return wave.data.get();
}

sf_count_t writeInFormat(SNDFILE* file, const Wave1& wave, SoundFileFormat format)
{
    switch (format) {
    case SoundFileFormat::wav16:
    case SoundFileFormat::flac16: {
        const std::vector<std::int16_t> block = wave.toPcm16(32767);
        return sf_write_short(file, block.data(), wave.count);
    }
    case SoundFileFormat::wav24: {
        const std::vector<int> block = pcm24AsInts(wave);
        return sf_write_int(file, block.data(), wave.count);
    }
    case SoundFileFormat::wavFloat:
    case SoundFileFormat::oggVorbis:
        return sf_write_float(file, floatsOf(wave), wave.count);
    }
    return 0;
}

// Whether the file holds exactly what was meant: read back in the form it
// was written in (for Vorbis only the number of samples can be told).
bool holdsTheSamples(SNDFILE* file, const Wave1& wave, SoundFileFormat format)
{
    const auto count = static_cast<size_t>(wave.count);
    switch (format) {
    case SoundFileFormat::wav16:
    case SoundFileFormat::flac16: {
        std::vector<std::int16_t> back(count + 1);
        return sf_read_short(file, back.data(), wave.count + 1) == wave.count &&
               std::equal(back.begin(), back.begin() + wave.count, wave.toPcm16(32767).begin());
    }
    case SoundFileFormat::wav24: {
        std::vector<int> back(count + 1);
        const std::vector<int> meant = pcm24AsInts(wave);
        return sf_read_int(file, back.data(), wave.count + 1) == wave.count &&
               std::equal(meant.begin(), meant.end(), back.begin());
    }
    case SoundFileFormat::wavFloat: {
        std::vector<float> back(count + 1);
        return sf_read_float(file, back.data(), wave.count + 1) == wave.count &&
               std::memcmp(back.data(), floatsOf(wave), count * sizeof(float)) == 0;
    }
    case SoundFileFormat::oggVorbis: {
        std::vector<float> back(count + 1);
        return sf_read_float(file, back.data(), wave.count + 1) == wave.count;
    }
    }
    return false;
}

// Refuses the written file unless its header and its content are complete.
// Read through the temporary file's own descriptor: it has no name yet, and
// its permission bits, the replaced file's, may not let it be opened again.
void checkComplete(const ReplaceFile& file, const Wave1& wave, SoundFileFormat format)
{
    if (::lseek(file.descriptor(), 0, SEEK_SET) != 0)
        file.fail(std::strerror(errno));
    SF_INFO info{};
    const SndfileHandle in(sf_open_fd(file.descriptor(), SFM_READ, &info, SF_FALSE));
    if (!in)
        file.fail(std::string("the written file cannot be read back: ") + sf_strerror(nullptr));
    if (info.format != sndfileFormat(format) || info.channels != 1 || info.samplerate != wave.rate)
        file.fail("the written file is not of the type it was written as");
    // libsndfile says SF_COUNT_MAX when a stream's length cannot be told.
    if (info.frames == SF_COUNT_MAX)
        file.fail("the written file came out incomplete");
    if (info.frames != wave.count)
        file.fail("the written file came out incomplete (" + std::to_string(info.frames) + " of " +
                  std::to_string(wave.count) + " samples)");
    if (wave.count > 0 && !holdsTheSamples(in.get(), wave, format))
        file.fail("the written file does not hold the samples that were written");
}

// ------------------------------------------------------- writing

// libsndfile writes through these, so that the first failure of the file
// system is known as it was: libsndfile's own message for it depends on the
// format and often names something else ("problem with initialization of the
// flac decoder" for a full disk).
struct DescriptorWriter {
    int fd;
    int firstError = 0;  // errno of the first write that failed
};

DescriptorWriter& writerOf(void* user)
{
    return *static_cast<DescriptorWriter*>(user);
}

sf_count_t lengthOfFile(void* user)
{
    struct stat status {};
    return ::fstat(writerOf(user).fd, &status) == 0 ? status.st_size : -1;
}

sf_count_t seekInFile(sf_count_t offset, int whence, void* user)
{
    return ::lseek(writerOf(user).fd, offset, whence);
}

sf_count_t readFromFile(void* buffer, sf_count_t count, void* user)
{
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(writerOf(user).fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// Once a write has failed the file is lost, and what follows is passed over
// as if written: libsndfile then goes its ordinary way to the end and frees
// what it holds, where its failure paths may not (a failed Ogg header left
// the encoder's memory behind).
sf_count_t writeToFile(const void* bytes, sf_count_t count, void* user)
{
    DescriptorWriter& writer = writerOf(user);
    sf_count_t done = 0;
    while (done < count && writer.firstError == 0) {
        const ssize_t put = ::write(writer.fd, static_cast<const char*>(bytes) + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            writer.firstError = put < 0 ? errno : EIO;
        else
            done += put;
    }
    return count;
}

sf_count_t positionInFile(void* user)
{
    return ::lseek(writerOf(user).fd, 0, SEEK_CUR);
}

SF_VIRTUAL_IO descriptorIo{lengthOfFile, seekInFile, readFromFile, writeToFile, positionInFile};

// Writes the samples through `writer` in `format`. On failure the file
// system's own reason comes first: libsndfile's word for it depends on the
// format, and asked for a message it lacks, libsndfile prints a line of its
// own on standard output.
void encodeSamples(const ReplaceFile& file, DescriptorWriter& writer, const Wave1& wave, SoundFileFormat format)
{
    const auto fail = [&](const std::function<std::string()>& libraryReason) {
        file.fail(writer.firstError != 0 ? std::string(std::strerror(writer.firstError)) : libraryReason());
    };
    SF_INFO info{};
    info.samplerate = wave.rate;
    info.channels = 1;
    info.format = sndfileFormat(format);
    SndfileHandle out(sf_open_virtual(&descriptorIo, SFM_WRITE, &info, &writer));
    if (!out)
        fail([] { return sf_strerror(nullptr); });
    // A float WAV would otherwise carry a PEAK chunk stamped with the time.
    sf_command(out.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (writeInFormat(out.get(), wave, format) != wave.count)
        fail([&] { return sf_strerror(out.get()); });
    if (sf_close(out.release()) != 0)
        fail([] { return "the file could not be completed"; });
    if (writer.firstError != 0)  // a failed write that libsndfile let pass
        file.fail(std::strerror(writer.firstError));
}

// ---------------------------------------------------------------- Ogg

// The CRC of an Ogg page: polynomial 0x04C11DB7, no reflection, start 0.
std::uint32_t oggCrc(const unsigned char* bytes, size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

void putLittleEndian32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Gives every page of the one stream in `ogg` this serial number and its CRC
// again. False when the bytes are not a sequence of whole Ogg pages.
bool setOggSerial(std::vector<unsigned char>& ogg, std::uint32_t serial)
{
    constexpr size_t headerSize = 27;  // up to the segment table
    size_t page = 0;
    while (page < ogg.size()) {
        if (ogg.size() - page < headerSize || std::memcmp(&ogg[page], "OggS", 4) != 0)
            return false;
        const size_t segments = ogg[page + 26];
        if (ogg.size() - page < headerSize + segments)
            return false;
        size_t length = headerSize + segments;
        for (size_t i = 0; i < segments; ++i)
            length += ogg[page + headerSize + i];
        if (ogg.size() - page < length)
            return false;
        putLittleEndian32(&ogg[page + 14], serial);
        putLittleEndian32(&ogg[page + 22], 0);
        putLittleEndian32(&ogg[page + 22], oggCrc(&ogg[page], length));
        page += length;
    }
    return !ogg.empty();
}

// libsndfile draws the stream's serial number at random; here it comes from
// the samples, so equal sounds give equal files and different ones, as Ogg
// wants of streams that may be chained, most likely different serials.
std::uint32_t serialOf(const Wave1& wave)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    const auto* bytes = reinterpret_cast<const unsigned char*>(wave.data.get());
    for (size_t i = 0; i < static_cast<size_t>(wave.count) * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

void makeOggDeterministic(const ReplaceFile& file, const Wave1& wave)
{
    const int fd = file.descriptor();
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0)
        file.fail(std::strerror(errno));
    std::vector<unsigned char> ogg(static_cast<size_t>(size));
    if (::pread(fd, ogg.data(), ogg.size(), 0) != size)
        file.fail("the written file cannot be read back");
    if (!setOggSerial(ogg, serialOf(wave)))
        file.fail("the written file is not a whole Ogg stream");
    if (::pwrite(fd, ogg.data(), ogg.size(), 0) != size)
        file.fail(std::strerror(errno));
}

}  // namespace

std::span<const SoundFileType> soundFileTypes()
{
    return types;
}

const SoundFileType& soundFileType(SoundFileFormat format)
{
    return *std::find_if(types.begin(), types.end(), [&](const SoundFileType& t) { return t.format == format; });
}

std::optional<SoundFileFormat> soundFileFormatNamed(std::string_view name)
{
    for (const SoundFileType& type : types)
        if (type.name == name)
            return type.format;
    return std::nullopt;
}

SoundFileChoice chooseSoundFile(const fs::path& path, SoundFileFormat chosen)
{
    if (!path.has_extension()) {
        fs::path withExtension = path;
        withExtension += "." + std::string(soundFileType(chosen).extension);
        return {withExtension, chosen};
    }
    const std::string extension = extensionOf(path);
    const std::optional<SoundFileFormat> named = formatOfExtension(extension);
    if (!named)
        throw SoundFileTypeError(cannotWrite(path, "\"." + extension +
                                                       "\" is no sound file type known here (.wav, .flac, .ogg)"));
    if (*named == SoundFileFormat::wav16 && isWav(chosen))
        return {path, chosen};
    return {path, *named};
}

void writeSoundFile(const fs::path& path, const Wave1& wave, SoundFileFormat format)
{
    ReplaceFile file(path);
    DescriptorWriter writer{file.descriptor()};
    encodeSamples(file, writer, wave, format);
    if (format == SoundFileFormat::oggVorbis)
        makeOggDeterministic(file, wave);
    checkComplete(file, wave, format);
    file.commit();
}
