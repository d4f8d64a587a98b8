// The live instrument as a musician plays it: notes sent from another
// program's MIDI port through a JACK server, played by the same player and
// MIDI inputs the window uses, and recorded back from the server's monitors
// of both speakers. Run by scripts/with-jack.sh, which starts the server on
// the dummy driver: at the design's own 22050 Hz, at 44100 Hz and at
// 48000 Hz; the instrument plays at the server's rate, each note rendered at
// it.

#include "InstrumentPlayer.h"
#include "JackRecorder.h"
#include "MidiInputs.h"
#include "NoteSampleMaker.h"
#include "Patch.h"
#include "SoundMeasures.h"
#include "VelocityLaw.h"

#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

int rate = 0;  // the server's
constexpr int period = 256;  // at most
const char* const midiPort = "Tonalis1:midi_in";

// The index of the first sound in `samples` from `from` on, or -1.
std::ptrdiff_t firstSound(const std::vector<float>& samples, std::size_t from = 0)
{
    const auto first = std::find_if(samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end(),
                                    [](float s) { return s != 0.0f; });
    return first == samples.end() ? -1 : first - samples.begin();
}

// Where a note whose samples are `note` starts in a take: a note starts with
// sin(0) = 0.
std::ptrdiff_t onsetOf(const std::vector<float>& take, const std::vector<float>& note)
{
    const std::ptrdiff_t heard = firstSound(take);
    return heard < 0 ? -1 : heard - firstSound(note);
}

class Playing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        recorder = new JackRecorder("tonalis1 test recorder", 2);
        ASSERT_TRUE(recorder->connected());
        rate = recorder->rate();
        std::string reason;
        player = new InstrumentPlayer;
        ASSERT_TRUE(player->start(reason)) << reason;
        ASSERT_EQ(player->instrument()->rate(), rate) << "the server's rate";
        midi = new MidiInputs;
        midi->setInstrument(player->instrument());
        ASSERT_NE(player->jackClient(), nullptr) << "on JACK, a client of the instrument's own";
        midi->useJackPort(*player->jackClient());
        EXPECT_EQ(midi->systemName(), "JACK");
        EXPECT_EQ(midi->portAddress(), midiPort);
        player->instrument()->setDesign(noteDesignOf(seriesPatch(220.0f)));

        ASSERT_TRUE(recorder->connect("system:monitor_1", recorder->inputName(0)));
        ASSERT_TRUE(recorder->connect("system:monitor_2", recorder->inputName(1)));
        sender = new RtMidiOut(RtMidi::UNIX_JACK, "tonalis1 test sender");
        sender->openVirtualPort("out");
        ASSERT_TRUE(recorder->connect("tonalis1 test sender:out", midiPort));
        ASSERT_TRUE(recorder->connect(recorder->midiOutputName(), midiPort));
    }

    static void TearDownTestSuite()
    {
        // RtMidi frees its ring buffer before it closes its JACK client:
        // close first and give the client's last cycle time to pass.
        if (sender != nullptr) {
            sender->closePort();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        delete sender;
        delete recorder;
        midi->setInstrument(nullptr);
        delete midi;
        delete player;
    }

    void SetUp() override
    {
        send({0xB0, 120, 0});  // all sound off, pedal up, from whatever came before
        send({0xB0, 64, 0});
        recorder->waitFrames(static_cast<std::size_t>(rate / 10));
    }

    static void send(std::vector<unsigned char> message) { sender->sendMessage(&message); }

    // Records `frames` frames while `play` sends what it sends; a take with
    // a late cycle is taken again.
    static std::vector<float> record(int frames, const std::function<void()>& play)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            send({0xB0, 120, 0});
            recorder->waitFrames(static_cast<std::size_t>(rate / 10));
            recorder->start(static_cast<std::size_t>(frames));
            recorder->waitFrames(period * 4);
            play();
            EXPECT_TRUE(recorder->finish());
            if (!recorder->hadLateCycle())
                return recorder->take();
        }
        ADD_FAILURE() << "every take had a late cycle";
        return recorder->take();
    }

    // The notes a test plays, rendered before it plays them, so that each
    // starts as its message arrives.
    static void prepare(std::initializer_list<int> notes)
    {
        player->instrument()->prepare(std::vector<int>(notes));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int note : notes)
            while (!player->instrument()->isReady(note) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recorder->waitFrames(static_cast<std::size_t>(period * 2));
    }

    // The note as a held key plays it: its second, then its sustain loop
    // round and round, for `frames` frames.
    static std::vector<float> noteSamples(int note, std::size_t frames = static_cast<std::size_t>(rate) * 2)
    {
        const auto sample = makeNoteSample(noteDesignOf(seriesPatch(220.0f)), note, rate, 0);
        std::vector<float> held;
        for (std::size_t k = 0; k < frames; ++k) {
            std::size_t at = k;
            if (sample->loopLength > 0 && at >= sample->soundEnd())
                at = sample->loopStart + (at - sample->loopStart) % sample->loopLength;
            held.push_back(at < sample->samples.size() ? sample->samples[at] : 0.0f);
        }
        return held;
    }

    static InstrumentPlayer* player;
    static MidiInputs* midi;
    static JackRecorder* recorder;
    static RtMidiOut* sender;
};

InstrumentPlayer* Playing::player = nullptr;
MidiInputs* Playing::midi = nullptr;
JackRecorder* Playing::recorder = nullptr;
RtMidiOut* Playing::sender = nullptr;

}  // namespace

TEST_F(Playing, AHeldNoteGivesItsRenderedSamplesAndTwoOverlappingNotesTheirSum)
{
    const std::vector<float> c4 = noteSamples(60), e4 = noteSamples(64);
    prepare({60, 64});
    const std::vector<float> take = record(rate * 3 / 2, [] {
        send({0x90, 60, 127});
        recorder->waitFrames(static_cast<std::size_t>(rate / 5));
        send({0x91, 64, 127});  // another channel: every channel plays
    });
    const std::ptrdiff_t first = onsetOf(take, c4);
    ASSERT_GE(first, 0) << "nothing was heard";
    // C4 alone until E4 comes in.
    std::size_t k = static_cast<std::size_t>(first);
    for (; k < take.size() && take[k] == c4[k - static_cast<std::size_t>(first)]; ++k) {
    }
    const std::size_t second = k - static_cast<std::size_t>(firstSound(e4));
    ASSERT_GT(second, static_cast<std::size_t>(first) + static_cast<std::size_t>(rate / 10))
        << "the first note was not its render";
    // Both held past their second, into their sustain loops.
    for (std::size_t i = second; i < take.size(); ++i)
        ASSERT_EQ(take[i], c4[i - static_cast<std::size_t>(first)] + e4[i - second]) << "frame " << i;
    EXPECT_GT(take.size() - static_cast<std::size_t>(first), static_cast<std::size_t>(rate) * 5 / 4);
}

// A note starts at the frame its message was sent for, wherever that frame
// falls in its period: every note lies the same number of frames after its
// message.
TEST_F(Playing, ANoteStartsAtTheFrameItsMessageWasSentFor)
{
    const std::vector<float> a3 = noteSamples(57);
    prepare({57});
    const jack_nframes_t gap = static_cast<jack_nframes_t>(rate / 2);
    for (const jack_nframes_t intoPeriod : {0u, 17u, 101u, 200u}) {
        jack_nframes_t sentFor = 0;
        const std::vector<float> take = record(rate, [&] {
            sentFor = recorder->frameNow() + period * 2 + intoPeriod;
            recorder->sendAt(sentFor, {0x90, 57, 127});
            recorder->sendAt(sentFor + gap / 2, {0x80, 57, 0});
            recorder->sendAt(sentFor + gap + 37, {0x90, 57, 127});
        });
        const std::ptrdiff_t first = onsetOf(take, a3);
        ASSERT_GE(first, 0) << "nothing was heard";
        // The first note has faded out long before the second starts.
        const std::ptrdiff_t second =
            firstSound(take, static_cast<std::size_t>(first) + gap * 3 / 4) - firstSound(a3);
        const auto latency = [&](std::ptrdiff_t onset, jack_nframes_t frame) {
            return static_cast<std::int64_t>(recorder->takeStartFrame() + static_cast<jack_nframes_t>(onset)) -
                   static_cast<std::int64_t>(frame);
        };
        EXPECT_EQ(second - first, static_cast<std::ptrdiff_t>(gap + 37)) << intoPeriod << " frames into a period";
        EXPECT_GE(latency(first, sentFor), 0);
        EXPECT_LE(latency(first, sentFor), period * 2) << "at most a period behind, plus the monitor's";
        EXPECT_EQ(latency(second, sentFor + gap + 37), latency(first, sentFor));
    }
}

TEST_F(Playing, VelocityScalesTheNoteAlongTheSquareLaw)
{
    const std::vector<float> g4 = noteSamples(67);
    prepare({67});
    const std::vector<float> take = record(rate / 2, [] { send({0x90, 67, 64}); });
    const std::ptrdiff_t first = onsetOf(take, g4);
    ASSERT_GE(first, 0);
    for (std::size_t i = static_cast<std::size_t>(first); i < take.size(); ++i)
        ASSERT_EQ(take[i], g4[i - static_cast<std::size_t>(first)] * velocityGain(64)) << "frame " << i;
}

TEST_F(Playing, ANoteOffFadesAndTheSustainPedalHolds)
{
    const std::vector<float> a3 = noteSamples(57);
    prepare({57});
    const int releaseFrames = static_cast<int>(std::lround(VoiceEngine::defaultReleaseSeconds * rate));
    struct Case {
        bool pedal;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.pedal ? "with the pedal down" : "without the pedal");
        const std::vector<float> take = record(rate, [&] {
            if (c.pedal)
                send({0xB0, 64, 127});
            send({0x90, 57, 100});
            recorder->waitFrames(static_cast<std::size_t>(rate / 5));
            send({0x80, 57, 0});
            if (c.pedal) {
                recorder->waitFrames(static_cast<std::size_t>(rate / 5));
                send({0xB0, 64, 0});
            }
        });
        const std::ptrdiff_t first = onsetOf(take, a3);
        ASSERT_GE(first, 0);
        // Where the sound leaves the note's render, it fades to silence.
        std::size_t k = static_cast<std::size_t>(first);
        const float gain = velocityGain(100);
        for (; k < take.size() && take[k] == a3[k - static_cast<std::size_t>(first)] * gain; ++k) {
        }
        const std::size_t held = k - static_cast<std::size_t>(first);
        // Held while the key (or the pedal) was; a busy machine may send the
        // note-off a little late, never early.
        const std::size_t letGoAfter = static_cast<std::size_t>(c.pedal ? rate * 2 / 5 : rate / 5);
        EXPECT_GT(held, letGoAfter - 2 * period);
        EXPECT_LT(held, letGoAfter + static_cast<std::size_t>(rate / 10));
        for (std::size_t i = k; i < k + static_cast<std::size_t>(releaseFrames); ++i)
            ASSERT_LE(std::fabs(take[i]), std::fabs(a3[i - static_cast<std::size_t>(first)] * gain) + 1e-7f) << i;
        for (std::size_t i = k + static_cast<std::size_t>(releaseFrames) + 1; i < take.size(); ++i)
            ASSERT_EQ(take[i], 0.0f) << "silent after the release, frame " << i;
    }
}

TEST_F(Playing, FortyNotesAtOnceStealVoicesAndNeverPassFullScale)
{
    prepare({40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
             60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79});
    const std::vector<float> take = record(rate, [] {
        for (unsigned char note = 40; note < 80; ++note)
            send({0x90, note, 127});
    });
    float loudest = 0.0f;
    for (float s : take)
        loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.5f);
    EXPECT_LE(loudest, 1.0f);
    EXPECT_EQ(player->instrument()->soundingNotes().count(), static_cast<size_t>(VoiceEngine::voiceCount));
    send({0xB0, 123, 0});  // all notes off
    recorder->waitFrames(static_cast<std::size_t>(rate / 5));
    EXPECT_EQ(player->instrument()->soundingNotes().count(), 0u) << "every held note let go of";
}

// The window's instrument is heard on both speakers: its client's two
// outputs go to the first two playback ports, each with the whole sound.
TEST_F(Playing, BothSpeakersCarryTheSound)
{
    EXPECT_EQ(player->channels(), 2);
    const std::vector<std::string> left = recorder->connectionsOf("system:playback_1");
    const std::vector<std::string> right = recorder->connectionsOf("system:playback_2");
    EXPECT_NE(std::find(left.begin(), left.end(), "Tonalis1:out_0"), left.end());
    EXPECT_NE(std::find(right.begin(), right.end(), "Tonalis1:out_1"), right.end());
    const std::vector<float> c5 = noteSamples(72);
    prepare({72});
    const std::vector<float> both = record(rate / 2, [] { send({0x90, 72, 127}); });
    const std::vector<float>& second = recorder->take(1);
    const std::ptrdiff_t first = onsetOf(both, c5);
    ASSERT_GE(first, 0) << "nothing was heard on the first speaker";
    EXPECT_EQ(second, both) << "the second speaker carries the same sound";
    for (std::size_t i = static_cast<std::size_t>(first); i < both.size(); ++i)
        ASSERT_EQ(both[i], c5[i - static_cast<std::size_t>(first)]) << "frame " << i;
    send({0x80, 72, 0});
}

// The pitch wheel through the MIDI port bends a held note by two semitones,
// or by what RPN 0 sets, and back at centre it plays its own pitch again.
TEST_F(Playing, ThePitchWheelBendsAHeldNoteByTheRangeRpnZeroSets)
{
    Patch tone = seriesPatch(220.0f);
    tone.partials.resize(1);  // a pure tone, whose zero crossings tell its pitch
    player->instrument()->setDesign(noteDesignOf(tone));
    prepare({81});
    const auto setRange = [](unsigned char semitones) {
        for (const std::vector<unsigned char>& message :
             {std::vector<unsigned char>{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, semitones}, {0xB0, 38, 0}})
            send(message);
    };
    struct Case {
        unsigned char semitones;
        double cents;
    };
    for (const Case c : {Case{2, 200.0}, Case{12, 1200.0}}) {
        setRange(c.semitones);
        const int half = rate / 2;
        const std::vector<float> take = record(rate * 3 + rate / 5, [half] {
            send({0x90, 81, 127});
            recorder->waitFrames(static_cast<std::size_t>(half * 3));  // into the sustain
            send({0xE0, 0x7F, 0x7F});
            recorder->waitFrames(static_cast<std::size_t>(half * 2));
            send({0xE0, 0x00, 0x40});
        });
        const std::ptrdiff_t onset = firstSound(take);
        ASSERT_GE(onset, 0) << "nothing was heard";
        const int at = static_cast<int>(onset);
        ASSERT_GE(take.size(), static_cast<size_t>(at + half * 6));
        const double own = crossingRate(take, rate, at + half, at + half * 3);
        const double bent = crossingRate(take, rate, at + half * 4, at + half * 5);
        const double back = crossingRate(take, rate, at + half * 5 + half / 2, at + half * 6);
        EXPECT_NEAR(cents(bent, own), c.cents * 8191 / 8192, 0.5) << "a range of " << int{c.semitones};
        EXPECT_NEAR(cents(back, own), 0.0, 0.5) << "back at centre";
        send({0x80, 81, 0});
    }
    setRange(2);
    player->instrument()->setDesign(noteDesignOf(seriesPatch(220.0f)));
}
