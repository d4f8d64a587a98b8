// The plugin in a host built on lilv: loaded from the build tree's bundle,
// run block by block with events at given frames, its state saved and
// restored through Turtle, its presets applied.

#include "PluginHost.h"
#include "PluginTestSupport.h"

#include "NoteSampleMaker.h"
#include "Patch.h"
#include "VelocityLaw.h"
#include "VoiceEngine.h"

#include <lv2/presets/presets.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

#include <malloc.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// What a real-time call of the plugin allocates or frees (none of it may),
// and the memory the process holds through new.
thread_local bool inRealTime = false;
// Counts allocations and frees together, on any thread whose own inRealTime flag is up. Being
// thread_local, the flag leaves a worker on another thread uncounted even while run() is in
// progress.
std::atomic<long> realTimeAllocations{0};
// Sums what malloc_usable_size reports, not the sizes asked for, so that a free can subtract
// exactly what its allocation added. It is signed because it is only read as a difference between
// two moments.
std::atomic<long long> bytesHeld{0};

}  // namespace

// Replaces the global operator new. The standard library's array and nothrow forms come through
// here by default; direct calls to malloc do not and go uncounted.
void* operator new(std::size_t size)
{
    if (inRealTime)
        ++realTimeAllocations;
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a usable pointer even for size 0. Hence at least one byte is asked for.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        bytesHeld += static_cast<long long>(malloc_usable_size(memory));
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    // Deleting null frees nothing, so it does not count. Further down it is harmless too:
    // malloc_usable_size gives 0 for null and free ignores it.
    if (inRealTime && memory != nullptr)
        ++realTimeAllocations;
    // The size has to be read before free(), after which the block may no longer be asked about.
    bytesHeld -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

// The size given here is the requested one, often smaller than the usable size that operator new
// added. It is ignored so that bytesHeld stays balanced.
void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace {

// A folder that lives as long as the object. The process id in its name keeps test processes
// running side by side apart, but two objects in one process would share it. Declare it before the
// hosts that use its files, so that it is removed after them.
class ScratchFolder {
public:
    ScratchFolder() : path(fs::temp_directory_path() / ("tonalis1-plugin-test-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    const fs::path path;
};

}  // namespace

TEST(Plugin, IsAnInstrumentThatRefusesHostsWithoutUridMapOrAWorker)
{
    const LilvPluginClass* kind = lilv_plugin_get_class(PluginHost::plugin());
    EXPECT_STREQ(lilv_node_as_string(lilv_plugin_class_get_label(kind)), "Instrument Plugin");

    struct Case {
        HostFeatures features;
        const char* named;
    };
    for (const Case& c : {Case{{false, true}, "urid:map"}, Case{{true, false}, "work:schedule"}}) {
        // A refused instantiation does not throw: the host object exists without an instance, and
        // the plugin's reason is read from its log.
        PluginHost host(hostRate, c.features);
        EXPECT_FALSE(host.instantiated()) << c.named;
        // Stops the test on an empty log, since the next line reads the first message.
        ASSERT_EQ(host.messages().size(), 1u) << c.named;
        EXPECT_THAT(host.messages()[0].text, HasSubstr(c.named));
    }
    EXPECT_TRUE(PluginHost(hostRate).instantiated());
}

TEST(Plugin, NotesStartAndEndAtTheirOwnFramesInsideEachBlock)
{
    // Blocks of uneven sizes, as hosts give them, with events anywhere in
    // them: on the first and last frame, several on one frame, a note-on of
    // velocity 0 as a note-off, a key struck again while its sound fades.
    struct Event {
        int block;
        std::uint32_t frame;
        std::vector<std::uint8_t> midi;
    };
    // The blocks start at frames 0, 256, 356, 868, 905, 1161 and 2185 and end at 4233. Block 3 is
    // 37 frames long, so frame 36 is its last.
    const std::vector<std::uint32_t> blocks = {256, 100, 512, 37, 256, 1024, 2048};
    const std::vector<Event> events = {
        {0, 17, {0x90, 60, 90}},  {1, 0, {0x90, 64, 100}}, {1, 99, {0x90, 67, 80}}, {2, 300, {0x80, 60, 0}},
        {3, 36, {0x90, 64, 0}},   {3, 36, {0x90, 60, 100}}, {5, 0, {0x80, 67, 64}}, {5, 1000, {0x80, 60, 0}},
    };

    PluginHost host(hostRate);
    // All notes must be rendered before the first strike. A note still missing would start at a
    // later block's beginning and not at its event's frame.
    ASSERT_TRUE(host.runUntilIdle()) << "every note ahead rendered";
    std::vector<float> heard;
    for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
        // midi() queues for the next run() only, so each block's events are handed over just
        // before it, with frames counted from that block's start.
        for (const Event& event : events)
            if (event.block == b)
                host.midi(event.frame, event.midi);
        const std::vector<float> out = host.run(blocks[static_cast<size_t>(b)]);
        heard.insert(heard.end(), out.begin(), out.end());
    }

    // Each note is its render from its note-on frame, times its
    // velocity's gain, fading in a straight line over the release time from
    // its note-off frame.
    struct Strike {
        // On and off are frames from the start of the whole output, not of a block. The largest
        // value of off stands for a key still held.
        std::size_t on;
        int key;
        int velocity;
        std::size_t off = std::numeric_limits<std::size_t>::max();
    };
    std::vector<Strike> strikes;
    std::vector<std::size_t> blockStart = {0};
    for (std::uint32_t size : blocks)
        blockStart.push_back(blockStart.back() + size);
    for (const Event& event : events) {
        const std::size_t at = blockStart[static_cast<size_t>(event.block)] + event.frame;
        const bool on = event.midi[0] == 0x90 && event.midi[2] > 0;
        if (on) {
            strikes.push_back({at, event.midi[1], event.midi[2]});
            continue;
        }
        // A release ends only strikes of its key that have no earlier end. Key 60 is struck at 17
        // and released at 656, then struck at 904; the release at 2161 ends the second strike and
        // leaves the first at 656. This relies on the events being listed in time order.
        for (Strike& strike : strikes)
            if (strike.key == event.midi[1] && strike.off > at)
                strike.off = at;
    }
    const NoteDesign design = createDesign();
    const double releaseFrames = VoiceEngine::defaultReleaseSeconds * hostRate;
    std::vector<double> expected(heard.size(), 0.0);
    for (const Strike& strike : strikes) {
        const std::vector<float> sound = noteSound(design, strike.key, hostRate);
        for (std::size_t k = strike.on; k < heard.size() && k - strike.on < sound.size(); ++k) {
            // At the note-off frame itself the fade is still 1; the first lower value comes one
            // frame later. The unsigned subtraction cannot wrap, as it is reached only when k is
            // at or past off.
            const double fade = k < strike.off ? 1.0 : std::max(0.0, 1.0 - (k - strike.off) / releaseFrames);
            expected[k] += velocityGain(strike.velocity) * sound[k - strike.on] * fade;
        }
    }
    // The fades add up in single precision over the release.
    constexpr double fadePrecision = 2e-5;
    // Overlapping strikes add up in expected without a limit, while the plugin's output is
    // expected to stop at full scale, so the sum is clipped before comparing.
    for (std::size_t k = 0; k < heard.size(); ++k)
        ASSERT_NEAR(heard[k], std::clamp(expected[k], -1.0, 1.0), fadePrecision) << "frame " << k;
    // The last note-off is at frame 2161 and this window starts at 3733, so the default release
    // has to be done within 1572 frames. The zeros must be exact.
    EXPECT_TRUE(std::all_of(heard.end() - 500, heard.end(), [](float x) { return x == 0.0f; }))
        << "every note has faded out";
}

TEST(Plugin, PlaysTheRenderOfEachNoteAtEveryCommonRateAndHoldsItWhileTheKeyIsDown)
{
    const NoteDesign design = createDesign();
    for (int rate : {22050, 44100, 48000, 88200, 96000}) {
        PluginHost host(rate);
        const std::vector<float> expected = noteSound(design, 69, rate);
        ASSERT_GT(expected.size(), static_cast<size_t>(rate)) << "one second and its sustain at " << rate << " Hz";
        // The key is not released, so the 4096 frames beyond the first second lie in the sustain.
        // expectSameSound also needs the render to be at least this long.
        const std::vector<float> heard = heardFromOnset(host, 69, static_cast<size_t>(rate) + 4096);
        expectSameSound(heard, expected, 1.0f, std::to_string(rate) + " Hz");
    }
}

TEST(Plugin, TransposeLevelAndReleaseChangeWhatAKeyPlays)
{
    PluginHost host(hostRate);
    host.setControl("transpose", 7);
    host.setControl("level", -6);
    host.setControl("release", 0.2f);
    host.run(2048);  // the level glides to -6 dB in silence
    const std::vector<float> heard = heardFromOnset(host, 60, 4800);
    // Level -6 gives a gain of 10^(-6/20), about 0.501. Striking at the default velocity of 127
    // adds no factor of its own to the expected gain.
    expectSameSound(heard, noteSound(createDesign(), 67, hostRate), static_cast<float>(std::pow(10.0, -6 / 20.0)),
                    "key 60 seven semitones up at -6 dB");

    // The note-off is on frame 0 of the next block, so index 0 of fading is the frame where the
    // release starts.
    host.noteOff(0, 60);
    std::vector<float> fading;
    for (int b = 0; b < 40; ++b) {
        const std::vector<float> out = host.run(256);
        fading.insert(fading.end(), out.begin(), out.end());
    }
    const auto releaseFrames = static_cast<std::size_t>(0.2 * hostRate);
    // With a release of 9600 frames this looks at frames 7200 to 8399, where a straight fade is
    // still between a quarter and an eighth. A release that is too short would leave only zeros
    // there.
    EXPECT_GT(*std::max_element(fading.begin() + releaseFrames * 3 / 4, fading.begin() + releaseFrames * 7 / 8), 0.0f)
        << "still fading after three quarters of the release";
    // The 40 blocks give 10240 frames, so 639 remain from frame 9601 on. Starting one frame past
    // the end leaves room for rounding in the last step of the fade.
    EXPECT_TRUE(std::all_of(fading.begin() + releaseFrames + 1, fading.end(), [](float x) { return x == 0.0f; }))
        << "silent after 0.2 s";
}

TEST(Plugin, ADesignFileLoadsOffTheAudioThreadAndTheHostHearsWhichItIs)
{
    PluginHost host(hostRate);
    host.run(256);
    EXPECT_EQ(host.announcedDesign(), "") << "the Create design comes from no file";
    const std::string bell = (examples / "bell.tnw").string();
    host.setDesign(100, bell);
    host.run(256);
    EXPECT_EQ(host.announcedDesign(), "") << "the worker's answer comes after the block";
    // The answer was delivered after the previous block, so the plugin can announce the new design
    // in this one at the earliest.
    host.run(256);
    EXPECT_EQ(host.announcedDesign(), bell);
    expectSameSound(heardFromOnset(host, 60, 4800), noteSound(designOfFile(bell), 60, hostRate), 1.0f, "bell");

    // Overwrites the remembered path with "(none)"; otherwise the check below would pass on the
    // earlier announcement even if the request went unanswered.
    host.forgetAnnouncement();
    host.askForDesign(0);
    host.run(256);
    EXPECT_EQ(host.announcedDesign(), bell) << "patch:Get is answered";
    EXPECT_TRUE(host.messages().empty());
}

TEST(Plugin, TheSavedStateKeepsTheSoundAfterTheFileChangesOrGoes)
{
    ScratchFolder scratch;
    const fs::path design = scratch.path / "song design.tnw";
    fs::copy_file(examples / "bell.tnw", design);
    PluginHost first(hostRate);
    first.setDesign(0, design.string());
    first.run(256);
    const std::vector<float> bell = heardFromOnset(first, 60, 4800);
    const std::string saved = first.saveState();
    EXPECT_THAT(saved, HasSubstr("designText"));

    // The same path now holds another design, so a restore that read the file again would play
    // pluck and fail the comparison.
    fs::copy_file(examples / "pluck.tnw", design, fs::copy_options::overwrite_existing);
    PluginHost second(hostRate);
    second.restoreState(saved);
    EXPECT_EQ(heardFromOnset(second, 60, 4800), bell) << "the file changed";
    EXPECT_EQ(second.announcedDesign(), design.string());

    fs::remove(design);
    PluginHost third(hostRate);
    third.restoreState(saved);
    EXPECT_EQ(heardFromOnset(third, 60, 4800), bell) << "the file is gone";
    EXPECT_TRUE(third.messages().empty());

    // A host resetting the plugin restores a state that holds nothing.
    releaseKey(third, 60);
    // This host still has the bell design, so the reset has to replace it. Key 60 was released
    // first because heardFromOnset takes the first sounding block as the onset, and a ringing note
    // would be mistaken for key 62.
    third.restoreEmptyState();
    expectSameSound(heardFromOnset(third, 62, 4800), noteSound(createDesign(), 62, hostRate), 1.0f, "reset");
    EXPECT_EQ(third.announcedDesign(), "");
}

TEST(Plugin, ABadDesignPathKeepsTheSoundAndLogsOneMessage)
{
    ScratchFolder scratch;
    const fs::path notADesign = scratch.path / "notes.tnw";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // plugin opens it. The third line is the one the error must name.
    std::ofstream(notADesign) << "3 588 588 588 588 220\r\n0.5 220\r\nhello\r\n";
    const std::string bell = (examples / "bell.tnw").string();
    PluginHost host(hostRate);
    host.setDesign(0, bell);
    ASSERT_TRUE(host.runUntilIdle());
    const std::vector<float> before = heardFromOnset(host, 60, 2048);
    releaseKey(host, 60);

    struct Case {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases = {
        {(scratch.path / "missing.tnw").string(), "cannot be opened"},
        {scratch.path.string(), "is a folder"},
        {notADesign.string(), "line 3"},
        {"/" + std::string(3000, 'a'), "longer than 2048 bytes"},
        {"", "cannot be opened"},
    };
    for (const Case& c : cases) {
        // The log keeps growing over the cases, so each one is measured against the count just
        // before it.
        const std::size_t logged = host.messages().size();
        host.setDesign(0, c.path);
        ASSERT_TRUE(host.runUntilIdle()) << c.why;
        ASSERT_EQ(host.messages().size(), logged + 1) << c.why;
        const PluginHost::Message& message = host.messages().back();
        EXPECT_EQ(message.type, "Error");
        // Only the first 100 characters are looked for, so a message may shorten the
        // 3001-character path. Shorter paths are compared whole.
        EXPECT_THAT(message.text, HasSubstr(c.path.substr(0, 100)));
        EXPECT_THAT(message.text, HasSubstr(c.why));
        EXPECT_THAT(message.text, HasSubstr("plays on with \"" + bell + "\""));
        EXPECT_EQ(host.announcedDesign(), bell);
        EXPECT_EQ(heardFromOnset(host, 60, 2048), before) << c.why;
        // The next case strikes the same key and compares from its onset, so this note must have
        // faded by then.
        releaseKey(host, 60);
    }
}

TEST(Plugin, ThePresetsPlayTheExampleDesigns)
{
    LilvNode* presetClass = lilv_new_uri(PluginHost::world(), LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(PluginHost::plugin(), presetClass);
    // Counting the design files in the folder makes the test fail when an example is added without
    // a preset, or a preset without an example.
    std::size_t designs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(examples))
        designs += entry.path().extension() == ".tnw";
    EXPECT_EQ(lilv_nodes_size(presets), designs);

    PluginHost host(hostRate);
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        const std::string uri = lilv_node_as_uri(preset);
        // The part of the preset's URI after '#' has to equal the design file's name without its
        // extension: a URI ending in "#bell" leads to bell.tnw.
        const fs::path file = examples / (uri.substr(uri.find('#') + 1) + ".tnw");
        host.applyPreset(preset);
        expectSameSound(heardFromOnset(host, 57, 4800), noteSound(designOfFile(file), 57, hostRate), 1.0f, uri);
        releaseKey(host, 57);
    }
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
}

TEST(Plugin, RunAndTheWorkersAnswersNeitherAllocateNorFree)
{
    PluginHost host(hostRate);
    // The host calls this on the thread that runs the plugin and lowers the flag around the
    // worker's work, so the synchronous worker may allocate although it shares that thread.
    host.realTimeWatch = [](bool on) { inRealTime = on; };
    realTimeAllocations = 0;
    host.run(256);
    host.setDesign(10, (examples / "bell.tnw").string());
    // A path that fails, so that the error's way back through the worker's answer and the log is
    // watched too.
    host.setDesign(20, "/nowhere.tnw");
    host.askForDesign(30);
    host.runUntilIdle();
    // More keys than voices, the pedal, controls turned, a design changed while notes sound.
    host.midi(0, {0xB0, 64, 127});
    // Fifty notes, each on the frame equal to its key number, so all fall inside the 512-frame
    // block below.
    for (int key = 30; key < 80; ++key)
        host.noteOn(static_cast<std::uint32_t>(key), key, 100);
    host.setControl("level", -12);
    host.setControl("transpose", -3);
    host.run(512);
    host.setDesign(0, (examples / "pluck.tnw").string());
    host.midi(100, {0xB0, 64, 0});
    host.midi(200, {0xB0, 123, 0});
    host.runUntilIdle();
    // 12 blocks of 4096 are 49152 frames, just over the 48000 of one second.
    for (int b = 0; b < 12; ++b)  // every note's second ends
        host.run(PluginHost::maxBlock);
    inRealTime = false;
    EXPECT_EQ(realTimeAllocations.load(), 0);
}

TEST(Plugin, ADesignChangedOverAndOverHoldsNoMoreMemoryThanOne)
{
    // Every sample of a design that is no longer heard goes back to the
    // worker and is freed, however many designs a session goes through.
    PluginHost host(hostRate);
    const std::string bell = (examples / "bell.tnw").string();
    const std::string pluck = (examples / "pluck.tnw").string();
    // The same number of blocks for each design: the synchronous worker
    // renders one note per block, so each design has as many notes ready.
    auto settle = [&host](const std::string& design) {
        host.setDesign(0, design);
        host.noteOn(0, 60, 100);  // sounding while the next design comes
        host.run(PluginHost::maxBlock);
        host.noteOff(0, 60);
        for (int b = 0; b < 15; ++b)
            host.run(PluginHost::maxBlock);
    };
    settle(bell);
    // The baseline is taken with bell loaded, and each round below ends on bell as well, so both
    // readings are of the same design after equally many blocks.
    const long long oneDesign = bytesHeld.load();
    for (int round = 0; round < 3; ++round) {
        settle(pluck);
        settle(bell);
    }
    // One second of single-precision samples, 4 × 48000 = 192000 bytes. The six design changes
    // together must shift the total by less than this, while smaller differences in bookkeeping
    // pass.
    const long long oneNote = static_cast<long long>(sizeof(float)) * hostRate;
    EXPECT_LT(std::llabs(bytesHeld.load() - oneDesign), oneNote) << "bytes held after one design: " << oneDesign;
}
