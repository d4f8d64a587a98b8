/*
 * Turns a sound file into one second of mono samples at the design's rate. One reader keeps the
 * file open while it is scanned: twice in full for its offset and peak, then up to the onset where
 * no start time is given. Only then is the second read with a margin on either side, freed of the
 * offset, converted, and cut out from between the margins. Problems with the file or the start
 * time go through the reader's `fail`, which puts the file's name in the message.
 */
#include "SoundClip.h"

#include "DesignRate.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>

namespace {

constexpr double onsetBelowPeakDecibels = -40.0;
constexpr double onsetLeadSeconds = 0.005;
// Read before and after the second, so that the rate converter's filter
// has the sound on both sides of it.
constexpr double marginSeconds = 0.05;
constexpr sf_count_t blockFrames = 16384;

// "2", "0.5", "1.75": a time as a person writes it, in any locale.
std::string secondsText(double seconds)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr;
    return std::string(text, end) + " s";
}

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

class MonoReader {
public:
    // `fail` uses the name, so it is set before the open can go wrong. With no handle, sf_strerror
    // gives the reason for the last failed open.
    explicit MonoReader(const std::filesystem::path& path) : name(path.string())
    {
        file.reset(sf_open(name.c_str(), SFM_READ, &info));
        if (file == nullptr)
            fail(std::string("is not a sound file that can be read (") + sf_strerror(nullptr) + ")");
        if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0)
            fail("holds no sound");
    }

    [[noreturn]] void fail(const std::string& problem) const { throw SoundImportError("\"" + name + "\" " + problem); }

    int rate() const { return info.samplerate; }
    sf_count_t frames() const { return info.frames; }

    // Frames [first, first + count) mixed to mono; frames past the end are 0.
    std::vector<float> read(sf_count_t first, sf_count_t count)
    {
        // Starts as silence, so a start past the end, a failed seek or a read that stops early
        // still gives `count` samples.
        std::vector<float> mono(static_cast<size_t>(count), 0.0f);
        if (first >= info.frames || sf_seek(file.get(), first, SEEK_SET) < 0)
            return mono;
        std::vector<float> block(static_cast<size_t>(blockFrames) * static_cast<size_t>(info.channels));
        sf_count_t done = 0;
        while (done < count) {
            const sf_count_t got = sf_readf_float(file.get(), block.data(), std::min(blockFrames, count - done));
            if (got <= 0)
                break;
            for (sf_count_t f = 0; f < got; ++f) {
                double sum = 0.0;
                for (int c = 0; c < info.channels; ++c)
                    sum += block[static_cast<size_t>(f * info.channels + c)];
                mono[static_cast<size_t>(done + f)] = static_cast<float>(sum / info.channels);
            }
            done += got;
        }
        return mono;
    }

    // Calls `each(frame, sample)` for every mono sample in order until it returns false.
    template <typename Each>
    void scan(Each each)
    {
        // Each block is read from its own position, so a scan may stop early and the next one
        // still begins at frame 0.
        for (sf_count_t first = 0; first < info.frames; first += blockFrames) {
            const std::vector<float> part = read(first, std::min(blockFrames, info.frames - first));
            for (size_t i = 0; i < part.size(); ++i)
                if (!each(first + static_cast<sf_count_t>(i), part[i]))
                    return;
        }
    }

private:
    std::string name;
    SF_INFO info{};
    SoundFileHandle file;
};

// What the whole file holds: its constant offset (which is no sound, and
// which the second to analyse is freed of) and its loudest sample beside it.
struct Levels {
    double offset = 0.0;
    double peak = 0.0;
};

// Takes two passes, since the peak is measured from the mean, which is known only once the whole
// file is summed. Samples that are not finite add to neither, though the mean still divides by all
// frames.
Levels levelsOf(MonoReader& reader)
{
    double sum = 0.0;
    reader.scan([&](sf_count_t, float sample) {
        if (std::isfinite(sample))
            sum += sample;
        return true;
    });
    Levels levels{sum / static_cast<double>(reader.frames()), 0.0};
    reader.scan([&](sf_count_t, float sample) {
        if (std::isfinite(sample))
            levels.peak = std::max(levels.peak, std::fabs(sample - levels.offset));
        return true;
    });
    if (levels.peak <= silenceLevel)
        reader.fail("is silent");
    return levels;
}

sf_count_t onsetFrame(MonoReader& reader, const Levels& levels)
{
    // -40 dB is a factor of 0.01: a peak of 0.5 puts the threshold at 0.005.
    const double threshold = levels.peak * std::pow(10.0, onsetBelowPeakDecibels / 20.0);
    sf_count_t first = 0;
    reader.scan([&](sf_count_t frame, float sample) {
        first = frame;
        // Negated so that a NaN, which fails the comparison, keeps the scan going instead of
        // passing for the onset.
        return !(std::fabs(sample - levels.offset) >= threshold);
    });
    const auto lead = static_cast<sf_count_t>(std::lround(onsetLeadSeconds * reader.rate()));
    return std::max<sf_count_t>(0, first - lead);
}

std::vector<float> convertRate(const std::vector<float>& samples, int fromRate)
{
    if (fromRate == designRate)
        return samples;
    const double ratio = static_cast<double>(designRate) / fromRate;
    // The length rounded up, and one more, gives the converter room; the vector is then cut to
    // what it produced.
    std::vector<float> converted(static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) * ratio)) + 1);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    size_t produced = 0;
    const soxr_error_t error = soxr_oneshot(fromRate, designRate, 1, samples.data(), samples.size(), nullptr,
                                            converted.data(), converted.size(), &produced, &io, &quality, nullptr);
    if (error != nullptr)
        throw SoundImportError(std::string("the sound's rate could not be converted: ") + error);
    converted.resize(produced);
    return converted;
}

}  // namespace

SoundClip readSoundClip(const std::filesystem::path& path, std::optional<double> fromSeconds)
{
    MonoReader reader(path);
    const int rate = reader.rate();
    SoundClip clip;
    clip.fileSeconds = static_cast<double>(reader.frames()) / rate;
    const Levels levels = levelsOf(reader);
    sf_count_t start = 0;
    if (fromSeconds) {
        // The negated test refuses a NaN as well as a negative time.
        if (!(*fromSeconds >= 0.0) || *fromSeconds >= clip.fileSeconds)
            reader.fail("is " + secondsText(clip.fileSeconds) + " long: it cannot start at " +
                        secondsText(*fromSeconds));
        start = static_cast<sf_count_t>(std::llround(*fromSeconds * rate));
    } else {
        start = onsetFrame(reader, levels);
    }
    clip.startSeconds = static_cast<double>(start) / rate;

    // The margin before the start is a whole number of samples at both
    // rates, so that the second starts exactly where it is meant to.
    const auto margin = static_cast<sf_count_t>(std::ceil(marginSeconds * rate));
    // The fewest file frames that last a whole number of design samples. At 48000 Hz that is 320
    // frames for 147 samples: the margin of 2400 frames is cut to 7 units, 2240 frames, which
    // makes exactly 1029 samples to skip. A start less than one unit into the file gets no margin
    // before it.
    const sf_count_t unit = rate / std::gcd(rate, designRate);
    const sf_count_t before = std::min(start, margin) / unit * unit;
    std::vector<float> source = reader.read(start - before, before + rate + margin);
    // The offset comes off only the frames the file has: the zeros `read` adds past the end would
    // otherwise turn into a constant of their own, with a step where the file stops.
    const auto inFile = static_cast<size_t>(std::max<sf_count_t>(0, reader.frames() - (start - before)));
    for (size_t k = 0; k < std::min(inFile, source.size()); ++k)
        source[k] = static_cast<float>(source[k] - levels.offset);
    const std::vector<float> converted = convertRate(source, rate);
    const auto skip = static_cast<size_t>(before * designRate / rate);
    clip.samples.assign(designSampleCount, 0.0f);
    for (size_t k = 0; k < clip.samples.size() && skip + k < converted.size(); ++k)
        clip.samples[k] = std::isfinite(converted[skip + k]) ? converted[skip + k] : 0.0f;
    // Past the file's end the second is silence, whatever the filter rang.
    const double remaining = clip.fileSeconds - clip.startSeconds;
    // With 0.5 s of the file left, samples from 11025 on are cleared.
    for (size_t k = static_cast<size_t>(std::max(0.0, std::ceil(remaining * designRate))); k < clip.samples.size(); ++k)
        clip.samples[k] = 0.0f;
    // A wholly silent file was refused by `levelsOf`, but the chosen second can still be silent
    // while the sound lies elsewhere.
    bool silent = true;
    for (float sample : clip.samples)
        silent = silent && std::fabs(sample) <= silenceLevel;
    if (silent)
        reader.fail(fromSeconds ? "is silent in the second from " + secondsText(*fromSeconds) : "is silent");
    return clip;
}
