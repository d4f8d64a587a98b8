#include "SoundFontWriter.h"

#include "InstrumentProgress.h"
#include "NoteName.h"
#include "ReplaceFile.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <unistd.h>

namespace {

// The format asks for this many zero values after every sample, so that a
// player interpolating past its end reads silence.
constexpr int zerosAfterEachSample = 46;
constexpr size_t recordNameSize = 20;

// SoundFont 2.01 generator numbers.
enum Generator : std::uint16_t {
    releaseVolEnv = 38,
    instrumentIndex = 41,
    keyRange = 43,
    fineTune = 52,
    sampleId = 53,
    sampleModes = 54,
    overridingRootKey = 58,
};
constexpr int generatorsPerZone = 6;
constexpr std::uint16_t monoSample = 1;

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A fixed 20-byte name field, zero-filled; the name is at most 19 long.
void putRecordName(std::string& out, std::string_view name)
{
    const std::string fitted = soundFontName(name, recordNameSize - 1);
    out += fitted;
    out.append(recordNameSize - fitted.size(), '\0');
}

// A zero-terminated INFO string, padded to an even length.
std::string infoText(std::string_view text)
{
    std::string body = soundFontName(text, 255);
    body += '\0';
    if (body.size() % 2 != 0)
        body += '\0';
    return body;
}

std::string chunk(std::string_view id, const std::string& body)
{
    std::string out(id);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out += '\0';
    return out;
}

std::string list(std::string_view type, const std::string& body)
{
    return chunk("LIST", std::string(type) + body);
}

std::string sampleName(const SamplerInstrument& instrument, const SampledNote& note)
{
    const std::string key = " " + noteName(note.zone.root);
    std::string name = soundFontName(instrument.name, recordNameSize - 1 - key.size());
    name.erase(name.find_last_not_of(' ') + 1);  // a cut may end in a space
    return name + key;
}

std::string infoList(const SamplerInstrument& instrument)
{
    std::string version;
    put16(version, 2);
    put16(version, 1);
    const std::string comment = "Tonalis1 design \"" + instrument.name + "\": " + instrumentSummary(instrument);
    return list("INFO", chunk("ifil", version) + chunk("isng", infoText("EMU8000")) +
                            chunk("INAM", infoText(instrument.name)) + chunk("ICMT", infoText(comment)) +
                            chunk("ISFT", infoText("Tonalis1")));
}

std::string sampleList(const SamplerInstrument& instrument)
{
    std::string data;
    for (const SampledNote& note : instrument.notes) {
        for (const std::int16_t value : note.sound.toPcm16(32767))
            put16(data, static_cast<std::uint16_t>(value));
        data.append(2 * zerosAfterEachSample, '\0');
    }
    return list("sdta", chunk("smpl", data));
}

void putGenerator(std::string& out, Generator generator, std::uint16_t amount)
{
    put16(out, generator);
    put16(out, amount);
}

// Loop while the key is held, then play on to the sample's end.
constexpr std::uint16_t loopWhileHeld = 3;

std::string zoneGenerators(const SamplerInstrument& instrument, const SampledNote& note, std::uint16_t sample)
{
    std::string out;
    // keyRange comes first in a zone and sampleID last, as the format asks.
    putGenerator(out, keyRange, static_cast<std::uint16_t>(note.zone.low | (note.zone.high << 8)));
    putGenerator(out, overridingRootKey, static_cast<std::uint16_t>(note.zone.root));
    putGenerator(out, fineTune, 0);
    putGenerator(out, sampleModes, note.loopLength > 0 ? loopWhileHeld : 0);
    putGenerator(out, releaseVolEnv, static_cast<std::uint16_t>(timecents(instrument.sound.releaseSeconds)));
    putGenerator(out, sampleId, sample);
    return out;
}

std::string sampleHeader(const SamplerInstrument& instrument, const SampledNote& note, std::uint32_t start)
{
    std::string out;
    putRecordName(out, sampleName(instrument, note));
    const std::uint32_t end = start + static_cast<std::uint32_t>(note.sound.count);
    put32(out, start);
    put32(out, end);
    // The loop's first sample and the first after it; a note that does not
    // sustain keeps them within the sample, never played.
    const bool loops = note.loopLength > 0;
    put32(out, loops ? start + static_cast<std::uint32_t>(note.loopStart) : start);
    put32(out, loops ? start + static_cast<std::uint32_t>(note.loopStart + note.loopLength) : end);
    put32(out, static_cast<std::uint32_t>(note.sound.rate));
    out += static_cast<char>(note.zone.root);
    out += '\0';  // pitch correction in cents
    put16(out, 0);  // no linked sample
    put16(out, monoSample);
    return out;
}

std::string presetList(const SamplerInstrument& instrument)
{
    const auto zoneCount = static_cast<std::uint16_t>(instrument.notes.size());
    std::string phdr, pbag, pgen, inst, ibag, igen, shdr;
    const std::string terminalModulator(10, '\0');

    // Two presets of one zone each, both the instrument: program 0 of bank
    // 0, which every channel plays, and program 0 of the percussion bank
    // 128, which players give the drum channel (MIDI channel 10), so that
    // the instrument sounds on every channel as the live instrument does.
    constexpr std::uint16_t percussionBank = 128;
    const std::uint16_t banks[] = {0, percussionBank};
    std::uint16_t bag = 0;
    for (const std::uint16_t bank : banks) {
        putRecordName(phdr, instrument.name);
        put16(phdr, 0);    // program
        put16(phdr, bank);
        put16(phdr, bag);  // its zones from this bag on
        put32(phdr, 0);
        put32(phdr, 0);
        put32(phdr, 0);
        put16(pbag, bag);  // its generators from this one on
        put16(pbag, 0);
        putGenerator(pgen, instrumentIndex, 0);
        ++bag;
    }
    putRecordName(phdr, "EOP");
    phdr.append(2 + 2, '\0');
    put16(phdr, bag);
    phdr.append(3 * 4, '\0');
    put16(pbag, bag);
    put16(pbag, 0);
    pgen.append(4, '\0');

    putRecordName(inst, instrument.name);
    put16(inst, 0);
    putRecordName(inst, "EOI");
    put16(inst, zoneCount);
    std::uint32_t start = 0;
    for (std::uint16_t i = 0; i < zoneCount; ++i) {
        const SampledNote& note = instrument.notes[i];
        put16(ibag, i * generatorsPerZone);
        put16(ibag, 0);
        igen += zoneGenerators(instrument, note, i);
        shdr += sampleHeader(instrument, note, start);
        start += static_cast<std::uint32_t>(note.sound.count + zerosAfterEachSample);
    }
    put16(ibag, zoneCount * generatorsPerZone);
    put16(ibag, 0);
    igen.append(4, '\0');
    putRecordName(shdr, "EOS");
    shdr.append(46 - recordNameSize, '\0');

    return list("pdta", chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", terminalModulator) +
                            chunk("pgen", pgen) + chunk("inst", inst) + chunk("ibag", ibag) +
                            chunk("imod", terminalModulator) + chunk("igen", igen) + chunk("shdr", shdr));
}

// Reads the written file back through its descriptor: what is there must be
// exactly what was meant.
void checkReadsBack(const ReplaceFile& file, const std::string& bytes)
{
    std::string back(bytes.size() + 1, '\0');
    size_t have = 0;
    while (have < back.size()) {
        const ssize_t got = ::pread(file.descriptor(), back.data() + have, back.size() - have, static_cast<off_t>(have));
        if (got <= 0)
            break;
        have += static_cast<size_t>(got);
    }
    if (have != bytes.size() || back.compare(0, have, bytes) != 0)
        file.fail("the written file does not hold what was written");
}

}  // namespace

std::string soundFontName(std::string_view text, size_t limit)
{
    std::string name;
    for (size_t i = 0; i < text.size() && name.size() < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F)
            name += static_cast<char>(byte);
        else if ((byte & 0xC0) != 0x80)  // not a UTF-8 continuation byte
            name += '_';
    }
    return name;
}

int timecents(double seconds)
{
    return static_cast<int>(std::lround(1200.0 * std::log2(seconds)));
}

std::string soundFontBytes(const SamplerInstrument& instrument)
{
    return chunk("RIFF", "sfbk" + infoList(instrument) + sampleList(instrument) + presetList(instrument));
}

bool writeSoundFont(const std::filesystem::path& path, const SamplerInstrument& instrument,
                    const InstrumentProgress* progress)
{
    const std::string bytes = soundFontBytes(instrument);
    ReplaceFile file(path);
    file.write(bytes);
    checkReadsBack(file, bytes);
    if (progress != nullptr && progress->cancelled())
        return false;
    file.commit();
    return true;
}
