// The plugin against hosts and players that push it hardest: keys struck
// again before their note is ready, hosts that break the atom contract, a
// saved state far beyond any design, and a design that must give way to a
// new one while it renders.

#include "PluginHost.h"
#include "PluginTestSupport.h"

#include "DesignWorker.h"
#include "PluginUris.h"
#include "VelocityLaw.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using ::testing::HasSubstr;

namespace {

void expectWithinFullScale(const std::vector<float>& out, const std::string& what)
{
    for (float sample : out)
        ASSERT_TRUE(sample >= -1.0f && sample <= 1.0f) << what;
}

// Bytes of an event: its frame, its atom header and its body, padded to 8.
std::vector<std::uint8_t> eventBytes(std::int64_t frame, std::uint32_t type, const std::vector<std::uint8_t>& body,
                                     std::uint32_t claimedSize)
{
    std::vector<std::uint8_t> bytes(sizeof(LV2_Atom_Event));
    LV2_Atom_Event header{};
    header.time.frames = frame;
    header.body = {claimedSize, type};
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.resize((bytes.size() + 7) / 8 * 8);
    return bytes;
}

std::vector<std::uint8_t> sequenceBody()
{
    return std::vector<std::uint8_t>(sizeof(LV2_Atom_Sequence_Body), 0);
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

TEST(PluginFaults, AKeyStruckAgainBeforeItsNoteIsReadyPlaysItOnceAtEveryRateAndBlockSize)
{
    // Note 100 is outside the piano's range, so it is never ready before it is struck.
    const std::vector<std::vector<std::uint32_t>> blockings = {{1}, {7}, {64}, {4096}, {5, 64, 1, 300, 4096, 7}};
    for (int rate : {22050, 44100, 48000, 96000}) {
        const std::vector<float> note = noteSound(createDesign(), 100, rate);
        for (const std::vector<std::uint32_t>& blocks : blockings) {
            const std::string what = std::to_string(rate) + " Hz, blocks of " + std::to_string(blocks[0]);
            PluginHost host(rate);
            // Twice in the first block where it holds two frames, else in the first two blocks.
            host.noteOn(0, 100, 127);
            if (blocks[0] > 1)
                host.noteOn(1, 100, 100);
            std::vector<float> heard;
            for (std::size_t b = 0; heard.size() < static_cast<std::size_t>(rate) / 4; ++b) {
                if (b == 1 && blocks[0] == 1)
                    host.noteOn(0, 100, 100);
                append(heard, host.run(blocks[b % blocks.size()]));
            }
            expectWithinFullScale(heard, what);
            auto onset = std::find_if(heard.begin(), heard.end(), [](float x) { return x != 0.0f; });
            ASSERT_NE(onset, heard.end()) << what << ": never heard";
            // The note's own first samples may be 0 (sin 0).
            onset -= std::find_if(note.begin(), note.end(), [](float x) { return x != 0.0f; }) - note.begin();
            const std::vector<float> fromOnset(onset, onset + 2048);
            if (blocks[0] > 1)  // one voice: the second strike's, as rendered
                expectSameSound(fromOnset, note, velocityGain(100), what);
            host.noteOff(0, 100);
            std::vector<float> after;
            while (after.size() < static_cast<std::size_t>(rate) / 10)
                append(after, host.run(blocks[after.size() % blocks.size()]));
            EXPECT_TRUE(std::all_of(after.end() - rate / 50, after.end(), [](float x) { return x == 0.0f; }))
                << what << ": silent once let go";
        }
    }
}

TEST(PluginFaults, AtomsThatClaimMoreThanTheyHoldAreLeftUnread)
{
    PluginHost host(hostRate);
    ASSERT_TRUE(host.runUntilIdle());
    const std::uint32_t midi = host.map(LV2_MIDI__MidiEvent);
    const std::uint32_t object = host.map(LV2_ATOM__Object);
    const std::vector<std::uint8_t> noteOn = {0x90, 60, 127};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        std::uint32_t claimed;  // the sequence's size as the host states it
    };
    std::vector<Case> cases;
    {
        // A whole note-on that lies beyond the size the sequence states.
        std::vector<std::uint8_t> body = sequenceBody();
        const auto claimed = static_cast<std::uint32_t>(body.size());
        append(body, eventBytes(0, midi, noteOn, 3));
        cases.push_back({"an event past the sequence's end", body, claimed});
    }
    {
        // An object whose body claims far more bytes than the sequence has.
        std::vector<std::uint8_t> set(sizeof(LV2_Atom_Object_Body), 0);
        const LV2_Atom_Object_Body head{0, host.map(LV2_PATCH__Set)};
        std::memcpy(set.data(), &head, sizeof head);
        std::vector<std::uint8_t> body = sequenceBody();
        append(body, eventBytes(0, object, set, 1u << 30));
        append(body, eventBytes(1, midi, noteOn, 3));
        cases.push_back({"an object claiming a gigabyte", body, static_cast<std::uint32_t>(body.size())});
    }
    {
        // Objects of size 0 and of a header without a body, then a note-on past the end.
        std::vector<std::uint8_t> body = sequenceBody();
        append(body, eventBytes(0, object, {}, 0));
        append(body, eventBytes(1, object, std::vector<std::uint8_t>(4, 0xFF), 4));
        const auto claimed = static_cast<std::uint32_t>(body.size());
        append(body, eventBytes(2, midi, noteOn, 3));
        cases.push_back({"objects too small for their header", body, claimed});
    }
    {
        // A patch:Set whose value claims more than the object holds.
        std::vector<std::uint8_t> set(sizeof(LV2_Atom_Object_Body) + sizeof(LV2_Atom_Property_Body), 0);
        const LV2_Atom_Object_Body head{0, host.map(LV2_PATCH__Set)};
        const LV2_Atom_Property_Body value{host.map(LV2_PATCH__value), 0, {4096, host.map(LV2_ATOM__Path)}};
        std::memcpy(set.data(), &head, sizeof head);
        std::memcpy(set.data() + sizeof head, &value, sizeof value);
        std::vector<std::uint8_t> body = sequenceBody();
        append(body, eventBytes(0, object, set, static_cast<std::uint32_t>(set.size())));
        cases.push_back({"a property claiming more than its object", body, static_cast<std::uint32_t>(body.size())});
    }
    for (const Case& c : cases) {
        host.sendRawSequence(c.body, c.claimed);
        std::vector<float> out = host.run(256);
        append(out, host.run(4096));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; })) << c.what;
        EXPECT_TRUE(host.messages().empty()) << c.what;
    }
    // And the plugin plays on as before.
    expectSameSound(heardFromOnset(host, 62, 2048), noteSound(createDesign(), 62, hostRate), 1.0f, "afterwards");
}

TEST(PluginFaults, ASavedStateBeyondAnyDesignIsRefusedWithOneLineAndTheDesignKept)
{
    const std::string bell = (examples / "bell.tnw").string();
    PluginHost host(hostRate);
    host.setDesign(0, bell);
    host.run(256);
    host.run(256);
    const std::string huge((std::size_t{64} << 20) + 100, '1');
    host.restoreValues({{TONALIS1_DESIGN_TEXT_URI, LV2_ATOM__String, huge},
                        {TONALIS1_DESIGN_URI, LV2_ATOM__Path, "/" + std::string(5000, 'p')}});
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_THAT(host.messages()[0].text, HasSubstr("more than the 64 MiB"));
    EXPECT_THAT(host.messages()[0].text, HasSubstr("plays on with \"" + bell + "\""));
    EXPECT_EQ(host.announcedDesign(), bell);
    expectSameSound(heardFromOnset(host, 60, 2048), noteSound(designOfFile(bell), 60, hostRate), 1.0f, "the bell");

    // A design of its own with a path no file system takes: the design comes back, the path is left out.
    host.restoreValues({{TONALIS1_DESIGN_TEXT_URI, LV2_ATOM__String, formatPatch(seriesPatch(330.0f))},
                        {TONALIS1_DESIGN_URI, LV2_ATOM__Path, "/" + std::string(5000, 'p')}});
    ASSERT_EQ(host.messages().size(), 2u);
    EXPECT_THAT(host.messages()[1].text, HasSubstr("left out the saved design's path"));
    releaseKey(host, 60);
    expectSameSound(heardFromOnset(host, 60, 2048), noteSound(noteDesignOf(seriesPatch(330.0f)), 60, hostRate),
                    1.0f, "restored");
}

TEST(PluginFaults, ARenderGivesWayWhenInterruptedBeforeOrWhileItRuns)
{
    DesignWorker worker(hostRate);
    // Long enough to render that only an interruption ends it soon: 200,000 partials below 5 kHz.
    Patch big = seriesPatch(220.0f);
    big.partials.clear();
    for (int i = 0; i < 200000; ++i)
        big.partials.push_back({0.5f, 20.0f + 0.02f * static_cast<float>(i)});
    const long designId = worker.adopt(formatPatch(big), "");

    const std::uint64_t seen = worker.interruptions();
    worker.interrupt();
    EXPECT_EQ(worker.render(60, designId, seen), nullptr) << "interrupted before it started";

    const NoteSample* made = reinterpret_cast<const NoteSample*>(1);
    std::thread rendering([&] { made = worker.render(60, designId, worker.interruptions()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker.interrupt();
    rendering.join();
    EXPECT_EQ(made, nullptr) << "interrupted while it ran";
}
