#pragma once

// SFZ instruments: a plain-text map (NAME.sfz) beside a folder named after
// it (NAME/) that holds one WAV file per sampled note. The map has one
// <group> line with what every region shares and one <region> line per
// sample:
//
//   <group> amp_veltrack=100 ampeg_release=0.03 loop_mode=no_loop
//   <region> lokey=24 hikey=25 pitch_keycenter=24 tune=0 loop_mode=loop_sustain
//            loop_start=44100 loop_end=55124 sample=NAME/024-C1.wav   (one line)
//
// amp_veltrack=100 is the format's own velocity curve, gain
// (velocity / 127)^2: the live instrument's square law. ampeg_release is the
// release (the live instrument's 30 ms unless chosen). A region whose note
// sustains loops its sustain loop while the key is held (loop_end is the
// loop's last sample) and plays on after it once the key is let go; one
// that does not ends with its second. Each WAV is the note as the live
// instrument plays it, 16-bit at the instrument's rate (SoundFile.h,
// wav16); sample paths are relative to the map, with '/' between folder and
// file, and come last on their line so that a name with spaces reads whole.

#include "SamplerInstrument.h"

#include <filesystem>
#include <string>

class InstrumentProgress;

// The map, for samples in `folder` beside it.
std::string sfzText(const SamplerInstrument& instrument, const std::string& folder);
// The samples' folder for a map named MAP.sfz: MAP, with every character
// that SFZ syntax reserves ('<' and '>' of headers, '=' of opcodes, '$' of
// variables, '#' of directives) and every control character as '_', so
// that a sample path in the map always reads as one value.
std::string sfzFolderName(std::string mapStem);
// "060-C4.wav", "061-Cs4.wav": the number first, so that files list in key
// order, and an 's' for a sharp.
std::string sfzSampleFileName(int note);

// Writes the map and its folder whole or not at all: the WAVs are written
// into a hidden folder beside the map and put in place together, and the
// map is renamed over the old one last. An earlier export's folder is
// replaced whole; a folder that holds anything but such samples is refused
// untouched. Staging folders that a killed export left beside the map a
// day or more ago are removed. Any failure, or a cancel through progress (then false), leaves
// the old map and folder as they were and nothing new behind. Throws
// FileError naming the file or folder.
bool writeSfz(const std::filesystem::path& path, const SamplerInstrument& instrument,
              const InstrumentProgress* progress = nullptr);
