// The pitch wheel and the mod wheel on a held pure tone: a full bend moves
// it by the bend range (2 semitones, or what RPN 0 sets), a sweep never
// steps, back at centre the note plays its render again sample for sample,
// and the mod wheel gives a vibrato of 50 cents either way at 5.5 Hz.

#include "NoteSampleMaker.h"
#include "Patch.h"
#include "SampleClock.h"
#include "SoundMeasures.h"
#include "SpectrumProbe.h"
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr int rate = 48000;
constexpr int note = 81;  // A5

std::unique_ptr<NoteSample> pureTone()
{
    Patch design = seriesPatch(220.0f);
    design.partials.resize(1);
    return makeNoteSample(noteDesignOf(design), note, rate, 1);
}

class Bend : public ::testing::Test {
protected:
    Bend()
    {
        engine.startDesign(1);
        engine.install(sample.get());
        midi({0x90, note, 127});
    }
    ~Bend() override { engine.surrender(); }

    void midi(std::vector<unsigned char> bytes) { engine.handleMidi(bytes.data(), bytes.size()); }
    void wheel(int value) { midi({0xE0, static_cast<unsigned char>(value & 0x7F), static_cast<unsigned char>(value >> 7)}); }

    std::vector<float> play(double seconds)
    {
        std::vector<float> out(static_cast<size_t>(seconds * rate));
        engine.render(out.data(), static_cast<int>(out.size()));
        return out;
    }

    std::unique_ptr<NoteSample> sample = pureTone();
    VoiceEngine engine{rate};
};

}  // namespace

TEST_F(Bend, AFullBendMovesByTheRangeThatRpnZeroSets)
{
    const std::vector<float> straight = play(1.5);
    const double own = crossingRate(straight, rate, rate * 6 / 5, static_cast<int>(straight.size()));
    struct Case {
        int semitones;  // 0: the range as it starts
        double cents;
    };
    for (const Case c : {Case{0, 200.0}, Case{12, 1200.0}, Case{1, 100.0}}) {
        if (c.semitones > 0)
            for (std::vector<unsigned char> message : {std::vector<unsigned char>{0xB0, 101, 0}, {0xB0, 100, 0},
                                                       {0xB0, 6, static_cast<unsigned char>(c.semitones)}, {0xB0, 38, 0},
                                                       {0xB0, 101, 127}, {0xB0, 100, 127}})
                midi(message);
        wheel(16383);
        const std::vector<float> bent = play(0.5);
        EXPECT_NEAR(cents(crossingRate(bent, rate, rate / 10, static_cast<int>(bent.size())), own), c.cents * 8191 / 8192, 0.5)
            << c.semitones;
        wheel(8192);
        play(0.1);
    }
}

TEST_F(Bend, BackAtCentreTheNotePlaysItsRenderAgainSampleForSample)
{
    play(1.2);  // into the sustain loop
    wheel(12000);
    play(0.3);
    wheel(3000);
    play(0.2);
    wheel(8192);
    play(0.15);  // the glide lands and the voice comes back onto a whole sample
    const std::vector<float> after = play(0.05);
    // Somewhere in the loop, the same samples exactly.
    const std::vector<float>& samples = sample->samples;
    bool found = false;
    for (std::size_t start = sample->loopStart; start < sample->soundEnd() && !found; ++start)
        found = std::equal(after.begin(), after.begin() + 256, samples.begin() + static_cast<long>(start));
    EXPECT_TRUE(found);
}

TEST_F(Bend, ASweepOfTheWheelGlidesWithoutSteps)
{
    // In the sustain, whose pitch is steady: the second's own running time
    // steps by a fraction of a cent where it passes 0.25 and 0.5 s.
    play(1.1);
    std::vector<float> swept;
    // Over two seconds, as a controller sends it: a message every 10 ms.
    for (int step = 0; step <= 200; ++step) {
        wheel(8192 + step * 8191 / 200);
        const std::vector<float> out = play(0.01);
        swept.insert(swept.end(), out.begin(), out.end());
    }
    constexpr std::size_t window = rate / 200;  // 5 ms
    double previous = 0.0, largestStep = 0.0;
    for (std::size_t start = 0; start + window <= swept.size(); start += window) {
        const double now = crossingRate(swept, rate, static_cast<int>(start), static_cast<int>(start + window));
        if (previous > 0.0)
            largestStep = std::max(largestStep, std::fabs(cents(now, previous)));
        previous = now;
    }
    EXPECT_LT(largestStep, 1.0);
}

TEST_F(Bend, TheModWheelGivesAVibratoOfFiftyCentsAtFiveAndAHalfHertz)
{
    const std::vector<float> straight = play(0.5);
    const double own = crossingRate(straight, rate, 0, static_cast<int>(straight.size()));
    midi({0xB0, 1, 127});
    const std::vector<float> vibrato = play(2.0);
    constexpr std::size_t window = rate / 200;
    double lowest = 0.0, highest = 0.0;
    int upCrossings = 0;
    double previous = 0.0;
    for (std::size_t start = rate / 5; start + window <= vibrato.size(); start += window) {
        const double off = cents(crossingRate(vibrato, rate, static_cast<int>(start), static_cast<int>(start + window)), own);
        lowest = std::min(lowest, off);
        highest = std::max(highest, off);
        upCrossings += previous < 0.0 && off >= 0.0;
        previous = off;
    }
    EXPECT_NEAR(highest, 50.0, 3.0);
    EXPECT_NEAR(lowest, -50.0, 3.0);
    EXPECT_NEAR(upCrossings / 1.8, 5.5, 0.6) << "vibrato cycles per second";
}

// Read between its samples, a bent note images and folds back nothing above
// -70 dB: C6 of the plain tone at 48 kHz holds partials up to 23 kHz, which
// two semitones up would pass the half rate and must be filtered away.
TEST(BentNotes, ImageAndFoldBackNothingAboveSeventyDecibelsDown)
{
    const NoteDesign design = noteDesignOf(readPatchFile(std::string(TONALIS1_EXAMPLES_DIR) + "/plain-tone.tnw"));
    const auto sample = makeNoteSample(design, 84, rate, 1);
    const double tuning = 6.28318 / (2.0 * std::numbers::pi) * RunningTime(rate, rate).settledStep() * rate;
    for (const int wheel : {16383, 0}) {
        VoiceEngine engine(rate);
        engine.startDesign(1);
        engine.install(sample.get());
        const unsigned char on[] = {0x90, 84, 127};
        const unsigned char bend[] = {0xE0, static_cast<unsigned char>(wheel & 0x7F), static_cast<unsigned char>(wheel >> 7)};
        engine.handleMidi(on, 3);
        engine.handleMidi(bend, 3);
        std::vector<float> out(static_cast<size_t>(rate) * 2);
        engine.render(out.data(), static_cast<int>(out.size()));
        engine.surrender();
        const double speed = std::exp2((wheel - 8192) / 8192.0 * 200.0 / 1200.0);
        std::vector<double> hz;
        for (const PartialTone& tone : noteTones(design, 84, rate))
            if (tone.freq * tuning * speed < rate * 0.5)
                hz.push_back(tone.freq * tuning * speed);
        // In the sustain, whose own partials are pure.
        EXPECT_LT(spectrum::strongestBetween(spectrum::magnitudes(out, static_cast<size_t>(rate) * 5 / 4, 16384), rate, hz), -70.0)
            << (wheel > 8192 ? "two semitones up" : "two semitones down");
    }
}
