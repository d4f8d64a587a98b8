#include "LiveInstrument.h"
#include "NoteSampleMaker.h"
#include "Patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Source = LiveInstrument::Source;

// Runs audio blocks until the note's sound has reached the voices and
// started, then returns the output from that block on.
std::vector<float> playUntilHeard(LiveInstrument& instrument, int frames)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<float> block(64);
    while (std::chrono::steady_clock::now() < deadline) {
        instrument.process(block.data(), 64);
        if (block[1] != 0.0f) {
            std::vector<float> heard(block);
            std::vector<float> rest(static_cast<size_t>(frames) - heard.size());
            instrument.process(rest.data(), static_cast<int>(rest.size()));
            heard.insert(heard.end(), rest.begin(), rest.end());
            return heard;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

}  // namespace

TEST(LiveInstrument, APressPlaysTheNoteAsRenderedAndAnEditChangesTheNextPress)
{
    for (int rate : {22050, 48000}) {
        LiveInstrument instrument(rate);
        const NoteDesign bright = noteDesignOf(seriesPatch(220.0f));
        instrument.setDesign(bright);
        instrument.noteOn(Source::keys, 69, 127);
        const std::vector<float> heard = playUntilHeard(instrument, 4096);
        const auto expected = makeNoteSample(bright, 69, rate, 0);
        ASSERT_EQ(heard.size(), 4096u) << rate;
        for (size_t k = 0; k < heard.size(); ++k)
            ASSERT_EQ(heard[k], expected->samples[k]) << rate << " Hz, frame " << k;
        instrument.noteOff(Source::keys, 69);

        Patch dark = seriesPatch(220.0f);
        dark.partials.resize(1);
        instrument.setDesign(noteDesignOf(dark));
        std::vector<float> quiet(rate);
        instrument.process(quiet.data(), rate);  // the old note fades and ends
        instrument.noteOn(Source::midiPort, 69, 127);
        const std::vector<float> edited = playUntilHeard(instrument, 4096);
        const auto expectedEdited = makeNoteSample(noteDesignOf(dark), 69, rate, 0);
        ASSERT_EQ(edited.size(), 4096u);
        for (size_t k = 0; k < edited.size(); ++k)
            ASSERT_EQ(edited[k], expectedEdited->samples[k]) << rate << " Hz, frame " << k;
    }
}

TEST(LiveInstrument, NotesPlayedBeforeAnEditAreReadyAgainWithoutAPress)
{
    LiveInstrument instrument(22050);
    instrument.setDesign(noteDesignOf(seriesPatch(220.0f)));
    for (int note : {60, 64, 67})
        instrument.noteOn(Source::keys, note, 100);
    std::vector<float> block(256);
    const auto allReady = [&] { return instrument.isReady(60) && instrument.isReady(64) && instrument.isReady(67); };
    for (int i = 0; i < 2000 && !allReady(); ++i) {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(allReady());
    instrument.setDesign(noteDesignOf(seriesPatch(440.0f)));
    EXPECT_FALSE(instrument.isReady(64));
    for (int i = 0; i < 2000 && !allReady(); ++i) {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(allReady());
    EXPECT_FALSE(instrument.isReady(61));
}

// The output level glides to a new gain over 10 ms, and the owner hears of
// each change in what sounds (a strike, a note that ends) on the worker's
// thread, and of nothing while nothing changes: an idle instrument wakes no
// one.
TEST(LiveInstrument, TheLevelGlidesAndTheOwnerHearsOfEveryChangeAndOfNothingElse)
{
    constexpr int rate = 22050;
    LiveInstrument instrument(rate);
    const NoteDesign design = noteDesignOf(seriesPatch(220.0f));
    instrument.setDesign(design);
    std::atomic<int> changes{0};
    std::atomic<bool> onAudioThread{false};
    const std::thread::id audio = std::this_thread::get_id();
    instrument.setChangeHandler([&] {
        changes.fetch_add(1);
        if (std::this_thread::get_id() == audio)
            onAudioThread.store(true);
    });
    const auto waitForChange = [&](int from) {
        for (int i = 0; i < 2000 && changes.load() == from; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return changes.load() > from;
    };

    instrument.noteOn(Source::keys, 69, 127);
    const std::vector<float> heard = playUntilHeard(instrument, 2048);
    ASSERT_EQ(heard.size(), 2048u);
    EXPECT_TRUE(waitForChange(0)) << "the strike reported";
    // Held, nothing changes: once the strike's reports are in (its wait for
    // the sound, then its start), none however many blocks run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int afterStrike = changes.load();
    std::vector<float> block(256);
    for (int i = 0; i < 40; ++i)
        instrument.process(block.data(), 256);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(changes.load(), afterStrike);

    // Down 6 dB: the first block glides there over 10 ms (221 frames), in
    // steps too small to click, then the voice plays at half its gain.
    const auto sample = makeNoteSample(design, 69, rate, 0);
    const std::size_t at = 2048 + 40 * 256;
    instrument.setOutputGain(0.5f);
    std::vector<float> glide(512);
    instrument.process(glide.data(), 512);
    const int glideFrames = static_cast<int>(std::lround(VoiceEngine::gainGlideSeconds * rate));
    for (int k = 0; k < 512; ++k) {
        const float source = sample->samples[at + static_cast<size_t>(k)];
        const float gain = glide[static_cast<size_t>(k)] / source;
        if (std::fabs(source) < 0.05f)
            continue;
        const float meant = k >= glideFrames ? 0.5f : 1.0f - 0.5f * static_cast<float>(k + 1) / glideFrames;
        ASSERT_NEAR(gain, meant, k >= glideFrames ? 1e-5f : 1e-3f) << "frame " << k;
    }

    instrument.noteOff(Source::keys, 69);
    std::vector<float> release(rate / 10);
    instrument.process(release.data(), rate / 10);
    EXPECT_TRUE(waitForChange(afterStrike)) << "the end of the note reported";
    EXPECT_FALSE(onAudioThread.load());
    instrument.setChangeHandler(nullptr);
}

// A key struck while the worker renders a note ahead of its press (here
// thousands of partials at 48 kHz, long enough to be caught at it) does not
// wait for that note: its sound comes first, and the note ahead after.
TEST(LiveInstrument, AKeyStruckWhileANoteRendersAheadIsReadyFirst)
{
    Patch thousands = seriesPatch(1.0f);
    thousands.pitch = 220.0f;  // every partial kept from A3 to C4
    LiveInstrument instrument(48000);
    instrument.setDesign(noteDesignOf(thousands));
    const std::vector<int> ahead = {60};
    instrument.prepare(ahead);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the worker is on its way
    instrument.noteOn(Source::keys, 57, 100);
    std::vector<float> block(256);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!instrument.isReady(57) && !instrument.isReady(60) && std::chrono::steady_clock::now() < deadline) {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(instrument.isReady(57)) << "the struck key's sound is there";
    EXPECT_FALSE(instrument.isReady(60)) << "before the note ahead's";
    for (int i = 0; i < 60000 && !instrument.isReady(60); ++i) {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(instrument.isReady(60)) << "the note ahead comes after all";
}

// At 48 kHz every note sounds, from note 0 (8.2 Hz) to note 127 (12.5 kHz,
// whose fundamental alone stays below half the rate), struck from the
// keys or from MIDI.
TEST(LiveInstrument, EveryNoteFrom0To127SoundsAt48kHzFromTheKeysAndFromMidi)
{
    LiveInstrument instrument(48000);
    instrument.setDesign(noteDesignOf(seriesPatch(220.0f)));
    std::vector<float> block(256);
    const auto sounds = [&] { return std::any_of(block.begin(), block.end(), [](float x) { return x != 0.0f; }); };
    for (int note = 0; note < 128; ++note) {
        const Source source = note % 2 == 0 ? Source::keys : Source::midiPort;
        instrument.noteOn(source, note, 127);
        bool heard = false;
        for (int i = 0; i < 10000 && !heard; ++i) {
            instrument.process(block.data(), 256);
            heard = sounds();
            if (!heard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(heard) << "note " << note;
        instrument.silenceAll(source);
        for (int i = 0; i < 4; ++i)  // gone within 5 ms
            instrument.process(block.data(), 256);
        ASSERT_FALSE(sounds()) << "note " << note << " ended";
    }
}
