#pragma once

// The second of a sound file that an import analyses: read by libsndfile
// (WAV, FLAC, Ogg Vorbis and whatever else it reads), its channels mixed to
// one, freed of the file's constant offset, converted to the design's
// 22050 Hz by libsoxr, from where the sound starts (its leading silence
// skipped) or from a given time.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

// A file that is not a sound, holds none or only silence, or a start time
// after its end. The message names the file.
class SoundImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SoundClip {
    std::vector<float> samples;  // designSampleCount samples at designRate, zeros past the end
    double startSeconds = 0.0;   // where in the file they start
    double fileSeconds = 0.0;    // the file's length
};

// The onset: the first sample within 40 dB of the loudest, less 5 ms.
// A sound whose loudest sample lies below this is silence.
constexpr double silenceLevel = 1e-5;

// Throws SoundImportError.
SoundClip readSoundClip(const std::filesystem::path& path, std::optional<double> fromSeconds = std::nullopt);
