#pragma once

// SoundFont 2.01 files: one instrument whose zones play the sampled notes,
// as two presets, program 0 of bank 0 and of the percussion bank 128, so
// that it sounds on every MIDI channel, the drum channel too; in a RIFF "sfbk" file of three lists:
//   INFO  ifil (version 2.01), isng ("EMU8000"), INAM (the name), ICMT, ISFT
//   sdta  smpl: every sample as 16-bit little-endian values, each followed
//         by the 46 zero values the format asks for
//   pdta  phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr, each list
//         closed by its terminal record
//
// What each zone says, so that a sampler plays the instrument as the live
// instrument plays it:
//   keyRange           the keys nearest the sample (KeyZones.h)
//   overridingRootKey  the sampled note, which the sample header's
//                      original key also holds; fineTune 0
//   sampleModes 3      loop while the key is held, then play on: the sample
//                      header's loop is the note's sustain loop, and the
//                      sample after it the loop again for the release; a
//                      note that does not sustain has sampleModes 0 and
//                      ends with its second, as in the live instrument
//   releaseVolEnv      the release, in timecents (30 ms: -6071)
// The samples keep the notes' rate, which their headers say, and are the
// notes as the live instrument plays them, in 16 bits (Wave1::toPcm16). Velocity is
// left to the format's default modulator, whose concave curve over 96 dB is
// the square law of the live instrument: gain (velocity / 127)^2.
// Names are printable ASCII of at most 19 characters; equal instruments
// give equal bytes.

#include "SamplerInstrument.h"

#include <filesystem>
#include <string>
#include <string_view>

class InstrumentProgress;

// The whole file.
std::string soundFontBytes(const SamplerInstrument& instrument);

// A name as SoundFont records hold it: every character outside printable
// ASCII becomes '_' (one for each UTF-8 character), cut to `limit`
// characters.
std::string soundFontName(std::string_view text, size_t limit = 19);
// 1200 * log2(seconds), rounded: the format's unit of time.
int timecents(double seconds);

// Writes the file whole or not at all (ReplaceFile). False, with nothing
// written, when cancelled through progress. Throws FileError naming path.
bool writeSoundFont(const std::filesystem::path& path, const SamplerInstrument& instrument,
                    const InstrumentProgress* progress = nullptr);
