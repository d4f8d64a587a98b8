/*
 * Writes a wave as mono WAV through libsndfile to a temporary path; a failed open, short write or
 * failed close throws FileError before the commit is reached.
 */
#include "WavFile.h"

#include "ReplaceFile.h"

#include <sndfile.h>

#include <memory>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

}  // namespace

void writeWav(const std::filesystem::path& path, const Wave1& wave, WavFormat format)
{
    ReplaceFile file(path);
    SF_INFO info{};
    info.samplerate = wave.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (format == WavFormat::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SndfileHandle out(sf_open(file.temporaryPath().string().c_str(), SFM_WRITE, &info));
    // No handle exists after a failed open, so sf_strerror is given null to describe that failure.
    if (!out)
        throw FileError(cannotWrite(path, sf_strerror(nullptr)));

    sf_count_t written = 0;
    if (format == WavFormat::Pcm16) {
        const std::vector<std::int16_t> block = wave.toPcm16(32767);
        written = sf_write_short(out.get(), block.data(), static_cast<sf_count_t>(block.size()));
    } else {
        written = sf_write_float(out.get(), wave.data.get(), wave.count);
    }
    if (written != wave.count)
        throw FileError(cannotWrite(path, sf_strerror(out.get())));
    // Closing brings the header up to date, so its result matters; release() keeps SndfileCloser
    // from closing the handle a second time.
    if (sf_close(out.release()) != 0)
        throw FileError(cannotWrite(path, "the file could not be completed"));
    file.commit();
}
