#pragma once

// Patch files (.tnw): a design as plain text. A header line
// "P S E H T pitch", then P partial lines "level frequency", S spectrum lines
// "row level", E envelope lines "level", H pitch lines "row ratio" and
// T time lines "gain". Reals are written as printf's %f writes them, lines end
// in CR LF, and the reader takes numbers the way scanf does, in any layout.

#include "Curves.h"
#include "Partial.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct SpectrumPoint {
    int row;
    float level;
};
struct PitchPoint {
    int row;
    float ratio;
};

// A whole design, held apart from the sound model until it is complete.
struct Patch {
    float pitch = 0.0f;
    std::vector<Partial> partials;
    std::vector<SpectrumPoint> spectrum;  // specY, specAmp
    std::vector<float> envelope;          // envAmp
    std::vector<PitchPoint> pitchCurve;   // pitchY, pitchRatio
    std::vector<float> timeEnvelope;      // timeEnv
};

// Any reason a patch file is refused; the message names the file and line.
class PatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be opened or read at all.
class PatchOpenError : public PatchError {
public:
    using PatchError::PatchError;
};

// Counts above this are not a real design.
constexpr int maxPatchCount = 1000000;
// Nor is a file above this size: a design with curves as wide as the sound
// has samples takes about a megabyte. A bigger file is refused unread.
constexpr std::uintmax_t maxPatchFileBytes = std::uintmax_t{64} << 20;  // 64 MiB

// The design "Create" makes of an accepted pitch, apart from the sound
// model: its harmonic series at level 0.5 on curves of `width` columns at
// their reset values, for panels of the given heights.
Patch seriesPatch(float pitch, int width = 588, PanelHeights heights = {});

// The curves of a design before any Create or patch, `width` columns each,
// as the window's panels create them: levels at initialLevel, ratios and
// gains at 1, rows at the middle row of the panel that creates them (the
// spectrum's rows at the envelope panel's). No partial and no pitch.
Patch curvesAsCreated(int width, PanelHeights heights = {});
// `patch` on curves of base's lengths: the patch's partials and pitch, and
// each of base's curves overwritten by the patch's section as far as both
// reach. A longer section is cut, a shorter one leaves base's later entries
// as they were: what opening the patch in a window whose curves are base's
// leaves there (applyPatch in SoundModel.h).
Patch fitToCurves(const Patch& patch, Patch base);

// The pitch ratio of every column of the design's pitch curve.
std::vector<float> pitchRatiosOf(const Patch& design);

std::string formatPatch(const Patch& patch);
// Throws PatchError, naming fileName and the line, for anything that is not a
// complete patch: a truncated file, a word where a number is due, a negative
// or oversized count, a number that is not finite. Lines end in LF, CR LF or
// a lone CR. A quoted word shows at most 40 characters, with control
// characters, invisible ones and bytes that are not UTF-8 escaped.
Patch parsePatch(std::string_view text, const std::string& fileName);

// Throws PatchOpenError when the file cannot be opened or read, PatchError
// when it is not a patch: anything but a regular file (a folder, a pipe, a
// device) and a file above maxPatchFileBytes are refused without being read.
Patch readPatchFile(const std::filesystem::path& path);
// The file's text as readPatchFile reads it, with the same refusals, for a
// caller that keeps the text itself (a plugin's saved state).
std::string readPatchText(const std::filesystem::path& path);
// Writes the whole file or nothing. Throws FileError.
void writePatchFile(const std::filesystem::path& path, const Patch& patch);
