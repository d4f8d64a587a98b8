// Random sequences of what players and hosts do, seeded so that a failure
// can be played again: note-ons and note-offs on the same and on different
// keys, strikes before and after a note is ready, the sustain pedal, all
// notes off and all sound off, design changes, and renders finishing in any
// order. Whatever the sequence, every output sample is finite and within
// full scale, and once every key and the pedal are let go and every render
// is done, the release time later nothing sounds, nothing waits and no key
// is lit. Samples are freed the moment they are handed back, so that the
// sanitized build catches one handed back while a voice still plays it.

#include "LiveInstrument.h"
#include "Patch.h"
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int rate = 22050;
constexpr int releaseFrames = rate / 20;  // beyond the 30 ms release and the 5 ms fades

void expectWithinFullScale(const std::vector<float>& out, unsigned seed)
{
    for (float sample : out)
        ASSERT_TRUE(sample >= -1.0f && sample <= 1.0f) << "seed " << seed << ": " << sample;
}

// The voice engine and a pretend worker whose renders finish in any order.
class RandomEngineRun {
public:
    explicit RandomEngineRun(unsigned seed) : seed(seed), random(seed) { engine.startDesign(designId); }
    ~RandomEngineRun()
    {
        for (const NoteSample* sample : engine.surrender())
            delete sample;
    }

    void step()
    {
        const int key = keyOf(random);
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 0: case 1: case 2: engine.noteOn(key, std::uniform_int_distribution<int>(1, 127)(random)); break;
        case 3: case 4: engine.noteOff(key); break;
        case 5: engine.setSustain(std::uniform_int_distribution<int>(0, 1)(random) == 1); break;
        case 6: random() % 4 == 0 ? engine.silenceAll() : engine.releaseAll(); break;
        case 7: engine.startDesign(++designId); break;
        case 8: case 9: finishARender(); break;
        default: play(std::uniform_int_distribution<int>(1, 700)(random)); break;
        }
        askForWaitingNotes();
    }

    // Every key and the pedal let go, every render done, the release time
    // played: nothing may sound or wait.
    void settle()
    {
        for (int key = 0; key < VoiceEngine::noteCount; ++key)
            engine.noteOff(key);
        engine.setSustain(false);
        while (!inFlight.empty())
            finishARender();
        play(releaseFrames);
        EXPECT_TRUE(engine.soundingNotes().none()) << "seed " << seed;
        EXPECT_TRUE(engine.waitingNotes().none()) << "seed " << seed;
    }

private:
    struct Render {
        int note;
        long designId;
    };

    // A few keys, so that the same key comes back often.
    std::uniform_int_distribution<int> keyOf{58, 66};

    void askForWaitingNotes()
    {
        const auto waiting = engine.waitingNotes();
        for (int note = 0; note < VoiceEngine::noteCount; ++note)
            if (waiting.test(static_cast<size_t>(note)) &&
                std::none_of(inFlight.begin(), inFlight.end(),
                             [&](const Render& r) { return r.note == note && r.designId == designId; }))
                inFlight.push_back({note, designId});
    }

    void finishARender()
    {
        if (inFlight.empty())
            return;
        const size_t which = std::uniform_int_distribution<size_t>(0, inFlight.size() - 1)(random);
        const Render render = inFlight[which];
        inFlight.erase(inFlight.begin() + static_cast<long>(which));
        auto* sample = new NoteSample{render.note, render.designId, rate, {}};
        // Some sounds end while the key is still held; all are loud, so that chords pass full scale.
        sample->samples.assign(static_cast<size_t>(std::uniform_int_distribution<int>(50, 3000)(random)), 0.8f);
        engine.install(sample);
    }

    void play(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames), 9.0f);
        engine.render(out.data(), frames);
        expectWithinFullScale(out, seed);
        while (const NoteSample* sample = engine.takeRetired())
            delete sample;
    }

    unsigned seed;
    std::mt19937 random;
    VoiceEngine engine{rate};
    long designId = 1;
    std::vector<Render> inFlight;
};

NoteDesign smallDesign(float pitch, size_t partials)
{
    Patch patch = seriesPatch(pitch);
    patch.partials.resize(std::min(partials, patch.partials.size()));
    return noteDesignOf(patch);
}

}  // namespace

TEST(RandomPlaying, TheVoiceEngineEndsSilentAfterAnySequence)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        RandomEngineRun run(seed);
        for (int i = 0; i < 60; ++i)
            run.step();
        run.settle();
        if (::testing::Test::HasFailure())
            return;
    }
}

// The same with the real worker thread rendering small designs, the audio
// blocks played here and the events sent from another thread.
TEST(RandomPlaying, TheLiveInstrumentEndsSilentWithEveryKeyUnlitAfterAnySequence)
{
    const NoteDesign designs[] = {smallDesign(220.0f, 3), smallDesign(330.0f, 2), smallDesign(110.0f, 5)};
    LiveInstrument instrument(rate);
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::atomic<bool> sent{false};
        std::thread player([&instrument, &sent, seed] {
            std::mt19937 keys(seed * 7919u);
            for (int i = 0; i < 40; ++i) {
                const int note = std::uniform_int_distribution<int>(55, 70)(keys);
                switch (keys() % 6) {
                case 0: case 1: case 2: instrument.noteOn(LiveInstrument::Source::keys, note, 100); break;
                case 3: case 4: instrument.noteOff(LiveInstrument::Source::keys, note); break;
                default: instrument.releaseAll(LiveInstrument::Source::keys); break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(keys() % 300));
            }
            sent = true;
        });
        std::vector<float> block(512);
        while (!sent.load()) {
            if (random() % 8 == 0)
                instrument.setDesign(designs[random() % 3]);
            const int frames = std::uniform_int_distribution<int>(1, 512)(random);
            instrument.process(block.data(), frames);
            expectWithinFullScale({block.begin(), block.begin() + frames}, seed);
        }
        player.join();
        instrument.releaseAll(LiveInstrument::Source::keys);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int quietBlocks = 0;
        while (quietBlocks * 512 < releaseFrames && std::chrono::steady_clock::now() < deadline) {
            instrument.process(block.data(), 512);
            quietBlocks = instrument.soundingNotes().none() ? quietBlocks + 1 : 0;
        }
        ASSERT_TRUE(instrument.soundingNotes().none()) << "seed " << seed;
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; })) << "seed " << seed;
    }
}

// Keys held across an edit, more of them than the notes played last that an
// edit renders again: every one of them must come to sound.
TEST(RandomPlaying, EveryKeyHeldAcrossAnEditSounds)
{
    LiveInstrument instrument(rate);
    instrument.setDesign(smallDesign(110.0f, 40));
    for (int note = 40; note < 40 + VoiceEngine::voiceCount; ++note)
        instrument.noteOn(LiveInstrument::Source::midiPort, note, 100);
    std::vector<float> block(256);
    // Some of them sound before the edit, the lowest notes, which are not among the notes played last.
    for (int i = 0; i < 10000 && !instrument.isReady(43); ++i) {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    instrument.setDesign(smallDesign(111.0f, 40));  // an edit while the others render
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        instrument.process(block.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (instrument.waitingNotes().any() && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(instrument.waitingNotes().none()) << "a held key that never sounds stays lit";
}
