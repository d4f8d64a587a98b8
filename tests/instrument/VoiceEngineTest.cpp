/*
 * Each test drives a VoiceEngine the way a host does: it starts a design, installs samples, sends
 * notes or MIDI bytes, renders blocks and compares the frames heard. Because a sample's values
 * encode its note and frame, an exact comparison shows which sound played, from where and how
 * loud. The engine works on raw pointers while the tests keep ownership, so samples must outlive
 * their use and come back through takeRetired() or surrender(). The design id must be set before
 * install(), since a sample of another design is handed straight back.
 */
#include "VelocityLaw.h"
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Engine and samples share this rate, so one rendered frame is one sample frame and the expected
// values can be indexed directly.
constexpr int rate = 22050;
constexpr long design = 7;

// A sample whose every value tells which note and frame it is, well inside
// full scale: note n at frame k gives (n + k / 100000) / 400.
std::unique_ptr<NoteSample> rampSample(int note, int frames = rate, long ofDesign = design)
{
    auto sample = std::make_unique<NoteSample>();
    sample->note = note;
    sample->designId = ofDesign;
    sample->rate = rate;
    // A step of one note is 1/400 = 0.0025 and a step of one frame 0.000000025, still distinct in
    // a float at these levels. Note 60 at frame 0 gives 0.15.
    for (int k = 0; k < frames; ++k)
        sample->samples.push_back((note + k / 100000.0f) / 400.0f);
    return sample;
}

class VoiceEngineTest : public ::testing::Test {
protected:
    VoiceEngineTest() { engine.startDesign(design); }
    // Takes the samples back while `owned` still keeps them alive. The check runs one way: every
    // pointer surrendered must be one the test installed, but an owned sample need not be among
    // them.
    ~VoiceEngineTest() override
    {
        for (const NoteSample* sample : engine.surrender())
            EXPECT_TRUE(std::any_of(owned.begin(), owned.end(), [&](auto& s) { return s.get() == sample; }));
    }

    // Growing `owned` moves only the unique_ptrs, so the addresses the engine holds stay valid.
    // The returned pointer is for comparing with what takeRetired() gives back.
    const NoteSample* install(std::unique_ptr<NoteSample> sample)
    {
        owned.push_back(std::move(sample));
        engine.install(owned.back().get());
        return owned.back().get();
    }

    // Successive calls continue the same sound: after play(1000), the next call's frame 0 is frame
    // 1000 of a note that began with the first.
    std::vector<float> play(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames));
        engine.render(out.data(), frames);
        return out;
    }

    // Must stay the same float expression as in rampSample(), or the exact comparisons would fail
    // on rounding.
    static float value(int note, int frame) { return (note + frame / 100000.0f) / 400.0f; }

    VoiceEngine engine{rate};
    std::vector<std::unique_ptr<NoteSample>> owned;
};

}  // namespace

TEST(VelocityLaw, SquareLawFromSilenceToTheDesignsOwnLevel)
{
    EXPECT_EQ(velocityGain(127), 1.0f);
    EXPECT_EQ(velocityGain(0), 0.0f);
    // (64 / 127) squared is 0.254, which is -11.9 dB.
    EXPECT_NEAR(20 * std::log10(velocityGain(64)), -11.9, 0.1);
    EXPECT_EQ(velocityGain(200), 1.0f);
}

TEST_F(VoiceEngineTest, NotesPlayTheirSamplesScaledByVelocityAndSum)
{
    install(rampSample(60));
    install(rampSample(64));
    engine.noteOn(60, 127);
    std::vector<float> out = play(100);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(out[k], value(60, k)) << k;
    // Note 60 has played 100 frames by now, so in the next block it stands at 100 + k while note
    // 64 starts at 0.
    engine.noteOn(64, 64);
    out = play(100);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(out[k], value(60, 100 + k) + value(64, k) * velocityGain(64)) << k;
    EXPECT_EQ(engine.soundingNotes().count(), 2u);
}

TEST_F(VoiceEngineTest, ANoteOffFadesToSilenceOverTheReleaseWithoutAJump)
{
    install(rampSample(60));
    engine.noteOn(60, 127);
    play(1000);
    const unsigned char off[] = {0x93, 60, 0};  // a note-on of velocity 0, on channel 4
    engine.handleMidi(off, 3);
    const int releaseFrames = static_cast<int>(std::lround(VoiceEngine::defaultReleaseSeconds * rate));
    const std::vector<float> out = play(releaseFrames + 10);
    // Only near, because the fade may already have begun on its first frame.
    EXPECT_NEAR(out[0], value(60, 1000), 1e-3);
    // The ramp itself rises from frame to frame, so the fade has to outrun it. Equality is allowed
    // for the silent frames after the release.
    for (int k = 1; k < releaseFrames + 10; ++k)
        EXPECT_LE(out[k], out[k - 1]) << "falls steadily, at frame " << k;
    EXPECT_GT(out[releaseFrames / 2], 0.4f * value(60, 1000));
    EXPECT_EQ(out[releaseFrames + 1], 0.0f);
    EXPECT_EQ(engine.soundingNotes().count(), 0u);
}

TEST_F(VoiceEngineTest, TheSustainPedalHoldsNotesUntilItIsLifted)
{
    install(rampSample(60));
    // Pedal down comes on channel 1 and pedal up on channel 6: the pedal is one state for all
    // channels.
    const unsigned char pedalDown[] = {0xB0, 64, 127}, pedalUp[] = {0xB5, 64, 0};
    engine.handleMidi(pedalDown, 3);
    engine.noteOn(60, 127);
    engine.noteOff(60);
    // The release fits into 5000 frames, as the last check here shows, so a note that had been let
    // go would read 0 by now.
    EXPECT_EQ(play(5000)[4999], value(60, 4999)) << "held at full level";
    engine.handleMidi(pedalUp, 3);
    EXPECT_EQ(play(5000)[4999], 0.0f);
}

TEST_F(VoiceEngineTest, AllNotesOffReleasesAndAllSoundOffSilencesWithinMilliseconds)
{
    install(rampSample(60));
    install(rampSample(62));
    struct Case {
        unsigned char controller;
        double seconds;
    };
    // Each pass renders past the end of its fade, so the second one strikes both notes afresh with
    // no voice left over.
    for (const Case c : {Case{123, VoiceEngine::defaultReleaseSeconds}, Case{120, VoiceEngine::giveWaySeconds}}) {
        engine.noteOn(60, 127);
        engine.noteOn(62, 127);
        play(100);
        const unsigned char message[] = {0xBF, c.controller, 0};
        engine.handleMidi(message, 3);
        const int frames = static_cast<int>(std::lround(c.seconds * rate));
        const std::vector<float> out = play(frames + 2);
        EXPECT_GT(out[frames / 2], 0.0f) << int(c.controller);
        EXPECT_EQ(out[frames + 1], 0.0f) << int(c.controller);
    }
}

TEST_F(VoiceEngineTest, ANoteStillHeldAtTheEndOfItsSoundEnds)
{
    install(rampSample(60, 300));
    engine.noteOn(60, 127);
    const std::vector<float> out = play(400);
    // The last frame comes at its full value, with no fade before the end, and the voice then
    // frees itself without a note-off.
    EXPECT_EQ(out[299], value(60, 299));
    EXPECT_EQ(out[300], 0.0f);
    EXPECT_EQ(engine.soundingNotes().count(), 0u);
}

TEST_F(VoiceEngineTest, FortyNotesStealTheOldestVoicesSmoothlyAndNeverPassFullScale)
{
    // Loud samples: every voice at 0.9, so that a few together pass full scale.
    for (int note = 40; note < 80; ++note) {
        auto sample = rampSample(note);
        std::fill(sample->samples.begin(), sample->samples.end(), 0.9f);
        install(std::move(sample));
    }
    std::vector<float> heard;
    for (int note = 40; note < 80; ++note) {
        engine.noteOn(note, 127);
        const std::vector<float> out = play(64);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    // A note lasts 64 frames before the next strike, less than the 110 of a 5 ms fade, so a voice
    // giving way is still audible here but no longer counted.
    EXPECT_EQ(engine.soundingNotes().count(), static_cast<size_t>(VoiceEngine::voiceCount));
    EXPECT_FALSE(engine.soundingNotes().test(40)) << "the oldest gave way";
    EXPECT_TRUE(engine.soundingNotes().test(79));
    // Two voices already sum to 1.8, so the output must be held at the limit, and equality shows
    // that it does reach it.
    EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 1.0f);

    // Quiet ones, so a stolen voice's fade shows below full scale.
    engine.silenceAll();
    play(1000);
    // Nothing is rendered between these strikes, so the last eight take their voices at once. Even
    // all 40 together reach only 40 * 0.9 * 0.0248 = 0.89, so the limit cannot hide a step.
    for (int note = 40; note < 80; ++note)
        engine.noteOn(note, 20);  // velocity gain 0.0248: 32 voices at 0.9 stay below 1
    std::vector<float> out = play(2000);
    const float steady = 32 * 0.9f * velocityGain(20);
    EXPECT_NEAR(out[1999], steady, 1e-4);
    for (size_t k = 1; k < out.size(); ++k)
        ASSERT_LT(std::fabs(out[k] - out[k - 1]), 0.9f * velocityGain(20) * 8 * 1.01f / 110)
            << "no step larger than eight voices fading over 5 ms, at " << k;
}

TEST_F(VoiceEngineTest, ANoteWithoutItsSampleWaitsForItAndOtherDesignsAreTurnedAway)
{
    engine.noteOn(60, 127);
    EXPECT_TRUE(engine.soundingNotes().test(60)) << "waiting counts as sounding";
    EXPECT_EQ(play(10)[9], 0.0f);
    const NoteSample* stale = install(rampSample(60, rate, design - 1));
    EXPECT_EQ(engine.takeRetired(), stale) << "a sample of another design goes straight back";
    EXPECT_EQ(play(10)[9], 0.0f);
    install(rampSample(60));
    // The 20 frames rendered while waiting do not count against the sample.
    EXPECT_EQ(play(10)[0], value(60, 0)) << "starts from its first frame once it comes";
}

TEST_F(VoiceEngineTest, SamplesGoBackOnlyOnceNothingPlaysThem)
{
    const NoteSample* first = install(rampSample(60, 1000));
    engine.noteOn(60, 127);
    play(10);
    engine.startDesign(design + 1);  // an edit: the table empties
    EXPECT_EQ(engine.takeRetired(), nullptr) << "still playing";
    EXPECT_EQ(play(10)[0], value(60, 10)) << "a sounding note plays on after an edit";
    engine.noteOn(62, 127);
    EXPECT_EQ(play(10)[0], value(60, 20)) << "a new press waits for the new design";
    // The note has played 30 of its 1000 frames, so this block runs past its end and lets go of
    // the sample.
    play(1000);
    EXPECT_EQ(engine.takeRetired(), first);
    // A retired sample is handed back once only.
    EXPECT_EQ(engine.takeRetired(), nullptr);
}

TEST_F(VoiceEngineTest, ATransposedKeyPlaysItsNoteAndTheKeyLetsGoOfItLater)
{
    install(rampSample(62));
    engine.setTransposition(2);
    engine.noteOn(60, 127);
    EXPECT_EQ(play(10)[9], value(62, 9)) << "key 60 two semitones up plays the sample of note 62";
    EXPECT_TRUE(engine.soundingNotes().test(62));
    engine.setTransposition(-5);
    engine.noteOff(60);  // by now key 60 would play 55: it still lets go of 62
    const int releaseFrames = static_cast<int>(std::lround(VoiceEngine::defaultReleaseSeconds * rate));
    EXPECT_EQ(play(releaseFrames + 2)[releaseFrames + 1], 0.0f);
    EXPECT_EQ(engine.soundingNotes().count(), 0u);

    engine.setTransposition(12);
    engine.noteOn(120, 127);  // note 132 does not exist
    engine.setTransposition(-12);
    // 5 - 12 is -7, below the lowest note.
    engine.noteOn(5, 127);
    EXPECT_EQ(engine.soundingNotes().count(), 0u) << "keys whose notes fall outside 0 to 127 play nothing";
}

TEST_F(VoiceEngineTest, AChangedOutputGainGlidesToItsValueWithoutAStep)
{
    auto steady = rampSample(60);
    std::fill(steady->samples.begin(), steady->samples.end(), 0.5f);
    install(std::move(steady));
    engine.noteOn(60, 127);
    EXPECT_EQ(play(10)[9], 0.5f) << "at the default gain of 1";
    engine.setOutputGain(0.25f);
    const int glideFrames = static_cast<int>(std::lround(VoiceEngine::gainGlideSeconds * rate));
    std::vector<float> out = play(glideFrames + 100);
    for (int k = 1; k < glideFrames; ++k) {
        ASSERT_LT(out[k], out[k - 1]) << k;
        // The whole fall is 0.5 * (1 - 0.25) = 0.375. Spread evenly over the glide, each frame may
        // take its share plus one percent for rounding.
        ASSERT_LT(out[k - 1] - out[k], 0.5f * 0.75f / glideFrames * 1.01f) << "no step, at " << k;
    }
    EXPECT_EQ(out[glideFrames - 1], 0.125f) << "the new gain exactly at the end of the glide";
    EXPECT_EQ(out[glideFrames + 99], 0.125f);

    // 0.5 * 8 is 4, four times full scale.
    engine.setOutputGain(8.0f);  // loud enough to pass full scale
    out = play(glideFrames);
    EXPECT_EQ(out[glideFrames - 1], 1.0f) << "held at full scale";
}

TEST_F(VoiceEngineTest, ANoteStruckAgainWhileItWaitsSoundsOnceWhenItsSampleComes)
{
    // Struck twice before its sample: the second strike takes the first one's place.
    engine.noteOn(100, 127);
    engine.noteOn(100, 64);
    EXPECT_EQ(play(64)[63], 0.0f);
    install(rampSample(100));
    const std::vector<float> out = play(64);
    // If the first strike sounded as well, the factor would be 1.254 instead of 0.254.
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(out[k], value(100, k) * velocityGain(64)) << "one voice, the second strike's, at frame " << k;
}

TEST_F(VoiceEngineTest, ANoteLetGoOfBeforeItsSampleComesNeverSoundsUnlessThePedalHoldsIt)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // engine as its argument.
        void (*letGo)(VoiceEngine&);
        bool sounds;
    };
    const Case cases[] = {
        {"note-off", [](VoiceEngine& e) { e.noteOff(50); }, false},
        {"all notes off", [](VoiceEngine& e) { e.releaseAll(); }, false},
        {"all sound off", [](VoiceEngine& e) { e.silenceAll(); }, false},
        {"note-off under the pedal", [](VoiceEngine& e) { e.setSustain(true), e.noteOff(50); }, true},
        {"note-off under the pedal, lifted before it comes",
         [](VoiceEngine& e) { e.setSustain(true), e.noteOff(50), e.setSustain(false); }, false},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that neither the pedal nor a waiting note carries over
        // into the next.
        VoiceEngine fresh(rate);
        fresh.startDesign(design);
        fresh.noteOn(50, 127);
        c.letGo(fresh);
        // The fixture owns the sample, so it outlives `fresh`, which ends with this pass of the
        // loop.
        fresh.install(owned.emplace_back(rampSample(50)).get());
        std::vector<float> out(256);
        fresh.render(out.data(), 256);
        EXPECT_EQ(out[255] != 0.0f, c.sounds) << c.what;
        EXPECT_EQ(fresh.soundingNotes().test(50), c.sounds) << c.what;
        fresh.setSustain(false);
        // A tenth of a second, 2205 frames, is long enough for the release to run out.
        std::vector<float> after(rate / 10);
        fresh.render(after.data(), rate / 10);
        EXPECT_EQ(after.back(), 0.0f) << c.what << ": the pedal lifted lets it go";
        fresh.surrender();
    }
}

TEST_F(VoiceEngineTest, TheOutputHoldsOnlyFinalSamplesWhateverTheBufferHeldBefore)
{
    install(rampSample(60));
    engine.noteOn(60, 127);
    for (int frames : {1, 7, 300, 1000}) {
        // 7.24 lies outside the allowed range and a NaN fails every comparison, so a frame left
        // unwritten or added to is caught. The real values lie near 0.15.
        std::vector<float> out(static_cast<size_t>(frames), 7.24f);
        out[0] = std::numeric_limits<float>::quiet_NaN();
        engine.render(out.data(), frames);
        for (float sample : out)
            ASSERT_TRUE(sample >= -1.0f && sample <= 1.0f && sample < 0.5f) << frames;
    }
}

#if !defined(__SANITIZE_THREAD__)
// The host's buffer may be read while run() writes it (a recorder reading a
// late client's port during an xrun): it must never hold a partial sum of
// the voices, which here would reach 28.8.
TEST_F(VoiceEngineTest, AReaderOfTheOutputDuringARenderSeesNothingBeyondFullScale)
{
    // Long blocks give the reader time to look in mid-render. The samples last 8 * 65536 frames,
    // exactly the eight passes below, so every voice sounds throughout.
    constexpr int frames = 1 << 16;
    for (int note = 40; note < 72; ++note) {
        auto sample = rampSample(note, 8 * frames);
        std::fill(sample->samples.begin(), sample->samples.end(), 0.9f);
        install(std::move(sample));
        engine.noteOn(note, 127);
    }
    std::vector<float> out(frames);
    std::atomic<bool> done{false};
    // Written by the reader thread alone and read here only after join(), so it needs no atomic.
    float largestSeen = 0.0f;
    std::thread reader([&] {
        // Volatile makes the compiler load each value from memory on every sweep instead of
        // reusing an earlier one.
        const volatile float* shared = out.data();
        while (!done.load(std::memory_order_relaxed))
            for (int k = 0; k < frames; k += 61)
                largestSeen = std::max(largestSeen, std::fabs(shared[k]));
    });
    for (int pass = 0; pass < 8; ++pass)
        engine.render(out.data(), frames);
    done = true;
    reader.join();
    EXPECT_LE(largestSeen, 1.0f);
}
#endif
