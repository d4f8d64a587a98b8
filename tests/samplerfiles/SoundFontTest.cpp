// The SoundFont file against the format's rules, read back by a small RIFF
// walker here: the independent players' view is in PlayerTest.cpp.

#include "SamplerTestSupport.h"

#include "KeyZones.h"
#include "NoteName.h"
#include "SamplerInstrument.h"
#include "SoundFontWriter.h"

#include <cstring>
#include <map>

namespace {

// One RIFF chunk copied out of its parent: the four-character id and the body without the eight
// header bytes or the pad byte. The views that recordsOf returns point into body, so a Chunk has
// to outlive them.
struct Chunk {
    std::string id;
    std::string body;
};

std::uint32_t le16(std::string_view bytes, size_t at)
{
    // The casts keep bytes of 0x80 and above from turning negative where char is signed. The low
    // byte comes first: 0x22 0x56 reads as 0x5622, which is 22050.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t le32(std::string_view bytes, size_t at)
{
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

// The chunks one after another, each padded to an even size.
std::vector<Chunk> chunksOf(std::string_view bytes)
{
    std::vector<Chunk> chunks;
    size_t at = 0;
    // Fewer than eight bytes cannot hold a header, so the walk ends there and the check after the
    // loop reports what is left over.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = le32(bytes, at + 4);
        EXPECT_LE(at + 8 + size, bytes.size()) << "a chunk runs past its list";
        chunks.push_back({std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + 8, size))});
        // The size field does not count the pad byte, so it is added here: a body of 5 bytes moves
        // on by 8 + 5 + 1 = 14.
        at += 8 + size + size % 2;
    }
    EXPECT_EQ(at, bytes.size()) << "bytes left over after the last chunk";
    return chunks;
}

std::vector<std::string> idsOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> ids;
    for (const Chunk& chunk : chunks)
        ids.push_back(chunk.id);
    return ids;
}

// A list's chunks, after checking its type.
std::vector<Chunk> listOf(const Chunk& list, const char* type)
{
    EXPECT_EQ(list.id, "LIST");
    EXPECT_EQ(list.body.substr(0, 4), type);
    // The list's type takes the first four bytes of its body, and its chunks follow directly.
    return chunksOf(std::string_view(list.body).substr(4));
}

// A 20-byte name field up to its first zero.
std::string nameAt(std::string_view record)
{
    const std::string_view field = record.substr(0, 20);
    EXPECT_NE(field.find('\0'), std::string_view::npos) << "a name without its terminating zero";
    // Without a zero, find gives npos and the whole 20-byte field comes back, so a later
    // comparison still shows what was there.
    return std::string(field.substr(0, field.find('\0')));
}

// Cuts a table into records of a fixed size. The records are views into the chunk, so it must not
// be a temporary. A body that is no whole number of records fails the check, and its odd end is
// left out.
std::vector<std::string_view> recordsOf(const Chunk& chunk, size_t size)
{
    EXPECT_EQ(chunk.body.size() % size, 0u) << chunk.id;
    std::vector<std::string_view> records;
    for (size_t at = 0; at + size <= chunk.body.size(); at += size)
        records.push_back(std::string_view(chunk.body).substr(at, size));
    return records;
}

}  // namespace

TEST(SoundFontFile, IsARiffSoundFontWithEveryListItsTerminalRecordsAndTheExactNotes)
{
    const Patch design = bellDesign();
    const std::optional<SamplerInstrument> instrument = renderInstrument(design, "bell", {48, 60}, 2);
    ASSERT_TRUE(instrument);
    // The expected zones come from the same keys and step as the instrument, and their count n
    // sets the expected size of the tables below.
    const std::vector<KeyZone> zones = keyZones({48, 60}, 2);
    const size_t n = zones.size();
    const std::string bytes = soundFontBytes(*instrument);

    ASSERT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the id and the size field itself, hence the 8.
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "sfbk");
    // The lists start after "RIFF", the size and "sfbk", four bytes each.
    const std::vector<Chunk> lists = chunksOf(std::string_view(bytes).substr(12));
    ASSERT_EQ(lists.size(), 3u);

    const std::vector<Chunk> info = listOf(lists[0], "INFO");
    EXPECT_EQ(idsOf(info), (std::vector<std::string>{"ifil", "isng", "INAM", "ICMT", "ISFT"}));
    // The length is given because the body holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(info[0].body, std::string("\2\0\1\0", 4)) << "version 2.01";
    EXPECT_EQ(info[1].body, std::string("EMU8000\0", 8));
    // Four letters and the terminating zero make five bytes; the second zero evens the length
    // inside the body, so the chunk needs no pad byte of its own.
    EXPECT_EQ(info[2].body, std::string("bell\0\0", 6));
    // ifil holds two numbers, so the rule for zero-terminated text of even length passes it over.
    for (const Chunk& text : info)
        EXPECT_TRUE(text.id == "ifil" || (text.body.size() % 2 == 0 && text.body.back() == '\0')) << text.id;

    const std::vector<Chunk> sdta = listOf(lists[1], "sdta");
    ASSERT_EQ(idsOf(sdta), std::vector<std::string>{"smpl"});
    std::vector<PlayedNote> meant;
    // Where each note starts, counted in samples and not bytes, with one entry more than there are
    // notes: the last is the length of the whole pool. A first note of 100 samples puts the second
    // at 100 + 46 = 146.
    std::vector<size_t> starts = {0};
    for (const KeyZone& zone : zones) {
        meant.push_back(notePlayed(design, zone.root));
        starts.push_back(starts.back() + meant.back().samples.size() + 46);
    }
    // Each sample takes two bytes. This has to hold before the loop, which reads the body at
    // offsets worked out from starts.
    ASSERT_EQ(sdta[0].body.size(), 2 * starts.back());
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(noteName(zones[i].root));
        const std::vector<std::int16_t>& samples = meant[i].samples;
        EXPECT_EQ(std::memcmp(sdta[0].body.data() + 2 * starts[i], samples.data(), 2 * samples.size()), 0);
        EXPECT_EQ(sdta[0].body.substr(2 * (starts[i] + samples.size()), 2 * 46), std::string(2 * 46, '\0'));
    }

    const std::vector<Chunk> pdta = listOf(lists[2], "pdta");
    ASSERT_EQ(idsOf(pdta), (std::vector<std::string>{"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"}));
    const auto phdr = recordsOf(pdta[0], 38), pbag = recordsOf(pdta[1], 4), pmod = recordsOf(pdta[2], 10),
               pgen = recordsOf(pdta[3], 4), inst = recordsOf(pdta[4], 22), ibag = recordsOf(pdta[5], 4),
               imod = recordsOf(pdta[6], 10), igen = recordsOf(pdta[7], 4), shdr = recordsOf(pdta[8], 46);
    // Two presets of one zone each that play the one instrument: program 0
    // of bank 0 and of the percussion bank 128, which the drum channel
    // plays; no modulators, so velocity takes the format's default curve.
    ASSERT_EQ(phdr.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(nameAt(phdr[i]), "bell");
        EXPECT_EQ(le16(phdr[i], 20), 0u) << "program";
        EXPECT_EQ(le16(phdr[i], 24), i) << "its bag";
        EXPECT_EQ(le16(pbag[i], 0), i) << "its generator";
    }
    EXPECT_EQ(le16(phdr[0], 22), 0u) << "bank";
    EXPECT_EQ(le16(phdr[1], 22), 128u) << "the percussion bank";
    EXPECT_EQ(nameAt(phdr[2]), "EOP");
    // A preset's bags run from its own index up to that of the next record, so the terminal record
    // is what closes the last preset.
    EXPECT_EQ(le16(phdr[2], 24), 2u) << "the terminal preset's bag index";
    ASSERT_EQ(pbag.size(), 3u);
    EXPECT_EQ(le16(pbag[2], 0), 2u);
    // A single record of zeros is the terminal one, which leaves no modulators before it.
    EXPECT_EQ(pdta[2].body, std::string(10, '\0'));
    ASSERT_EQ(pgen.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(le16(pgen[i], 0), 41u) << "instrument";
        EXPECT_EQ(le16(pgen[i], 2), 0u) << "the one instrument";
    }
    EXPECT_EQ(pgen[2], std::string(4, '\0'));
    ASSERT_EQ(inst.size(), 2u);
    EXPECT_EQ(nameAt(inst[0]), "bell");
    EXPECT_EQ(nameAt(inst[1]), "EOI");
    // The terminal instrument's bag index ends the range of the one before it, so "bell" owns bags
    // 0 to n - 1.
    EXPECT_EQ(le16(inst[1], 20), n);
    EXPECT_EQ(pdta[6].body, std::string(10, '\0'));
    EXPECT_EQ(pmod.size() + imod.size(), 2u);

    // Each zone: its keys first, its sample last, the root key, no fine
    // tune, its sustain loop while the key is held, and the instrument's
    // 30 ms release (-6071 timecents).
    ASSERT_EQ(ibag.size(), n + 1);
    ASSERT_EQ(igen.size(), 6 * n + 1);
    EXPECT_EQ(igen.back(), std::string(4, '\0'));
    // The loop takes in the terminal bag too, whose index 6 * n closes the last zone: two zones
    // give 0, 6 and 12.
    for (size_t i = 0; i <= n; ++i)
        EXPECT_EQ(le16(ibag[i], 0), 6 * i);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(noteName(zones[i].root));
        // Keyed by generator number, so that only the first and last places are fixed and the
        // generators between them may come in any order. The amounts are read as signed, which the
        // negative release time needs.
        std::map<std::uint32_t, std::int16_t> amounts;
        for (size_t g = 6 * i; g < 6 * i + 6; ++g)
            amounts[le16(igen[g], 0)] = static_cast<std::int16_t>(le16(igen[g], 2));
        EXPECT_EQ(le16(igen[6 * i], 0), 43u) << "keyRange first";
        // The lowest key sits in the low byte and the highest in the high byte: keys 36 to 48 give
        // 0x3024.
        EXPECT_EQ(le16(igen[6 * i], 2), zones[i].low | zones[i].high << 8);
        EXPECT_EQ(le16(igen[6 * i + 5], 0), 53u) << "sampleID last";
        EXPECT_EQ(amounts[53], static_cast<std::int16_t>(i));
        EXPECT_EQ(amounts[58], zones[i].root);
        EXPECT_EQ(amounts[52], 0);
        ASSERT_GT(meant[i].loopLength, 0) << "the bell sustains";
        EXPECT_EQ(amounts[54], 3) << "loop while the key is held";
        // Timecents are 1200 * log2(seconds), and 1200 * log2(0.030) is about -6070.7.
        EXPECT_EQ(amounts[38], -6071);

        const std::string_view header = shdr[i];
        EXPECT_EQ(nameAt(header), "bell " + noteName(zones[i].root));
        // The header's positions count samples from the start of the smpl chunk, so the loop
        // points are moved by the note's start as well.
        EXPECT_EQ(le32(header, 20), starts[i]);
        // The end is one past the note's last sample, so the 46 zeros after it stay outside.
        EXPECT_EQ(le32(header, 24), starts[i] + meant[i].samples.size());
        EXPECT_EQ(le32(header, 28), starts[i] + static_cast<size_t>(meant[i].loopStart));
        // The loop's end is likewise the first sample after the loop, not the last one in it.
        EXPECT_EQ(le32(header, 32), starts[i] + static_cast<size_t>(meant[i].loopStart + meant[i].loopLength));
        EXPECT_EQ(le32(header, 36), 22050u);
        EXPECT_EQ(static_cast<unsigned char>(header[40]), zones[i].root);
        EXPECT_EQ(header[41], 0) << "pitch correction";
        EXPECT_EQ(le16(header, 44), 1u) << "mono";
    }
    EXPECT_EQ(nameAt(shdr[n]), "EOS");
    // What follows the 20-byte name in the 46-byte terminal record, 26 bytes, is all zero.
    EXPECT_EQ(shdr[n].substr(20), std::string(26, '\0'));
}

TEST(SoundFontFile, NamesComeFromTheDesignFileAsPrintableAsciiThatFits)
{
    struct Case {
        const char* design;
        const char* instrumentFile;
        const char* name;
    };
    // The design's path gives the name whenever there is one, and the instrument file only stands
    // in for an empty path. Folders go, and just the last extension with them.
    const Case names[] = {
        {"designs/bell.tnw", "out/x.sf2", "bell"},
        {"", "out/pad.sfz", "pad"},  // a design not saved yet
        {"old.design.tnw", "x.sf2", "old.design"},
    };
    for (const Case& c : names)
        EXPECT_EQ(instrumentName(c.design, c.instrumentFile), c.name) << c.design;

    EXPECT_EQ(soundFontName("bell"), "bell");
    // The literal is split because the c after \xB6 would otherwise be read as another hex digit.
    EXPECT_EQ(soundFontName("Gl\xC3\xB6" "ckchen"), "Gl_ckchen") << "one mark for each UTF-8 character";
    EXPECT_EQ(soundFontName("\xE9\x90\x98"), "_");
    EXPECT_EQ(soundFontName("tab\there\x7F"), "tab_here_");
    // The 25 characters are cut to 19, which leaves the last byte of the 20-byte field for the
    // terminating zero.
    EXPECT_EQ(soundFontName("a design with a long name"), "a design with a lon");

    const std::optional<SamplerInstrument> instrument =
        renderInstrument(toneDesign(), "Gl\xC3\xB6" "ckchenspiel im Garten", {61, 61}, 1);
    const std::string bytes = soundFontBytes(*instrument);
    EXPECT_NE(bytes.find(std::string("Gl_ckchenspiel im G\0", 20)), std::string::npos) << "the preset's name";
    // The name gives way so that the note survives: 19 less the four characters of " C#4" leaves
    // 15, the last of them a space, yet only one space is expected before the note.
    EXPECT_NE(bytes.find(std::string("Gl_ckchenspiel C#4\0", 19)), std::string::npos) << "the sample's, with its note";
}
