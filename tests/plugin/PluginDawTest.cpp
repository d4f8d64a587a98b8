// The plugin as a DAW runs it: an export made faster than real time right
// after the song is opened sounds every note at its frame, exactly as an
// export made once every note was ready; live, a struck key goes before the
// notes rendered ahead; the pitch wheel bends through the host; and several
// instances with designs of their own render at once on their hosts' worker
// threads.

#include "PluginHost.h"
#include "PluginTestSupport.h"

#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace {

constexpr std::uint32_t block = 512;

// Every note from 0 to 127 struck in the first second, each let go of 0.3 s later.
std::vector<float> playSong(PluginHost& host, double seconds)
{
    const int rate = host.rate();
    std::vector<float> heard;
    for (std::uint32_t start = 0; heard.size() < static_cast<size_t>(seconds * rate); start += block) {
        for (int note = 0; note < 128; ++note) {
            const std::uint32_t on = static_cast<std::uint32_t>(note * rate / 128);
            const std::uint32_t off = on + static_cast<std::uint32_t>(0.3 * rate);
            if (on >= start && on < start + block)
                host.noteOn(on - start, note, 100);
            if (off >= start && off < start + block)
                host.noteOff(off - start, note);
        }
        const std::vector<float> out = host.run(block);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    return heard;
}

// Every note rendered through the live path before the song starts.
void makeEveryNoteReady(PluginHost& host)
{
    ASSERT_TRUE(host.runUntilIdle());
    for (int note = 0; note < 128; ++note)
        host.noteOn(0, note, 1);
    host.midi(1, {0xB0, 123, 0});  // let go of them all at once
    ASSERT_TRUE(host.runUntilIdle());
    host.midi(0, {0xB0, 120, 0});
    for (int b = 0; b < 20; ++b)
        host.run(block);
}

}  // namespace

TEST(PluginInADaw, AnExportAtOnceSoundsEveryNoteAsAnExportOnceEveryNoteWasReady)
{
    PluginHost saving(hostRate);
    saving.setDesign(0, (examples / "bell.tnw").string());
    saving.run(block);
    saving.run(block);
    const std::string bellState = saving.saveState();

    for (const bool restored : {false, true}) {
        const std::string what = restored ? "right after restoring the bell" : "right after instantiation";
        PluginHost atOnce(hostRate, {true, true, true});
        PluginHost ready(hostRate, {true, true, true});
        if (restored) {
            atOnce.restoreState(bellState);
            ready.restoreState(bellState);
        }
        makeEveryNoteReady(ready);
        atOnce.setFreewheeling(true);
        ready.setFreewheeling(true);
        const std::vector<float> exported = playSong(atOnce, 1.5);
        const std::vector<float> expected = playSong(ready, 1.5);
        ASSERT_EQ(exported.size(), expected.size());
        EXPECT_EQ(std::memcmp(exported.data(), expected.data(), sizeof(float) * expected.size()), 0) << what;
        // Note 0 and note 127 sound, at their frames.
        EXPECT_NE(exported[3], 0.0f) << what << ": note 0";
        const auto last = static_cast<size_t>(127 * hostRate / 128);
        EXPECT_TRUE(std::any_of(exported.begin() + static_cast<long>(last), exported.begin() + static_cast<long>(last) + 64,
                                [](float x) { return x != 0.0f; }))
            << what << ": note 127";
    }
}

TEST(PluginInADaw, ThePitchWheelBendsThroughTheHostAndRpnZeroSetsItsRange)
{
    const fs::path design = fs::temp_directory_path() / ("tonalis1-pure-" + std::to_string(::getpid()) + ".tnw");
    Patch pure = seriesPatch(220.0f);
    pure.partials.resize(1);
    std::ofstream(design) << formatPatch(pure);
    PluginHost host(hostRate);
    host.setDesign(0, design.string());
    ASSERT_TRUE(host.runUntilIdle());
    host.noteOn(0, 81, 127);
    std::vector<float> heard;
    auto play = [&](double seconds) {
        std::vector<float> out;
        while (out.size() < static_cast<size_t>(seconds * hostRate)) {
            const std::vector<float> more = host.run(block);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    };
    const std::vector<float> straight = play(1.5);
    const double own = crossingRate(straight, hostRate, hostRate * 6 / 5, static_cast<int>(straight.size()));
    host.midi(0, {0xE0, 0x7F, 0x7F});
    const std::vector<float> up = play(0.3);
    EXPECT_NEAR(cents(crossingRate(up, hostRate, hostRate / 10, static_cast<int>(up.size())), own), 200.0, 0.5);
    for (std::vector<std::uint8_t> message :
         {std::vector<std::uint8_t>{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0}})
        host.midi(0, message);
    const std::vector<float> octave = play(0.3);
    EXPECT_NEAR(cents(crossingRate(octave, hostRate, hostRate / 10, static_cast<int>(octave.size())), own), 1200.0, 0.5);
    fs::remove(design);
}

// Live, a key struck while the worker renders a note ahead of time (here
// thousands of partials, long enough to be caught at it) interrupts that
// render and is asked for in the same block: once the worker has done what
// that block asked, the note sounds two blocks later, its answer delivered
// after the first. The note that was ahead is not ready then.
TEST(PluginInADaw, LiveAKeyStruckWhileANoteRendersAheadIsRenderedNextWithoutWaitingForABlock)
{
    const fs::path design = fs::temp_directory_path() / ("tonalis1-thousands-" + std::to_string(::getpid()) + ".tnw");
    Patch thousands = seriesPatch(1.0f);
    thousands.pitch = 220.0f;  // every partial kept from A3 to C4
    std::ofstream(design) << formatPatch(thousands);
    PluginHost host(hostRate, {true, true, true});
    host.setDesign(0, design.string());
    host.run(block);
    host.waitForWorker();
    host.run(block);  // the design is taken up
    host.run(block);  // middle C, the first note ahead, is asked for
    host.noteOn(0, 57, 100);
    host.run(block);
    host.waitForWorker();
    host.run(block);
    const std::vector<float> out = host.run(block);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; })) << "the struck key sounds";
    host.midi(0, {0xB0, 120, 0});  // all sound off: the struck key is gone within the block
    host.run(block);
    host.noteOn(0, 60, 100);
    const std::vector<float> ahead = host.run(block);
    EXPECT_TRUE(std::all_of(ahead.begin(), ahead.end(), [](float x) { return x == 0.0f; }))
        << "middle C, interrupted, is not ready yet";
    fs::remove(design);
}

TEST(PluginInADaw, FourInstancesWithDesignsOfTheirOwnRenderAtOnce)
{
    const std::vector<std::string> designs = {"bell", "pluck", "vibrato", "darkening"};
    std::vector<std::unique_ptr<PluginHost>> hosts;
    for (const std::string& name : designs) {
        hosts.push_back(std::make_unique<PluginHost>(hostRate, HostFeatures{true, true, true}));
        hosts.back()->setDesign(0, (examples / (name + ".tnw")).string());
    }
    std::vector<std::vector<float>> heard(hosts.size());
    std::vector<std::thread> audio;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        audio.emplace_back([&, i] {
            PluginHost& host = *hosts[i];
            host.runUntilIdle();
            heard[i] = heardFromOnset(host, 60, 4800);
        });
    for (std::thread& thread : audio)
        thread.join();
    for (std::size_t i = 0; i < hosts.size(); ++i)
        expectSameSound(heard[i], noteSound(designOfFile(examples / (designs[i] + ".tnw")), 60, hostRate), 1.0f,
                        designs[i]);
}
