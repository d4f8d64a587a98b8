// How soon the live instrument answers a key, on this machine.
//
//   make bench   (runs this against a private JACK server on the dummy driver)
//
// Goals:
// - From a MIDI note-on to its first sample in the output, the note's sound
//   ready: at most one audio period plus 1 ms. Measured in the server's
//   frames: a client of the benchmark sends the note-on at the first frame
//   of a cycle through a JACK MIDI port to the program's own MIDI input, and
//   another records the instrument's output port; the counters give the
//   largest and the median delay over the notes in milliseconds, and the
//   period.
// - The first press of a note not yet rendered, at 48,000 Hz, from the key
//   to its sound ready for the next audio block: at most 5 ms for the
//   220 Hz series, at most 250 ms for the 4,999 partials of the 1 Hz series
//   (the counters give the largest and the median over the notes).

#include "InstrumentPlayer.h"
#include "LiveInstrument.h"
#include "Patch.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double upperMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The design a press plays: the 220 Hz series (22 partials), or the 4,999
// partials of the 1 Hz series with 220 Hz as the design's pitch, so that
// every partial stays below half the rate in the notes played (A2 to A4);
// transposed from 1 Hz itself, a note would keep only a few hundred.
NoteDesign designOf(int partials)
{
    if (partials <= 22)
        return noteDesignOf(seriesPatch(220.0f));
    Patch patch = seriesPatch(1.0f);
    patch.pitch = 220.0f;
    return noteDesignOf(patch);
}

// Argument: the number of partials, 22 or 4999.
void firstPress(benchmark::State& state)
{
    const NoteDesign design = designOf(static_cast<int>(state.range(0)));
    std::vector<double> waits;
    std::vector<float> block(64);
    constexpr int lowest = 45, highest = 69;
    int note = lowest;
    std::unique_ptr<LiveInstrument> instrument;
    for (auto _ : state) {
        if (instrument == nullptr || note > highest) {
            state.PauseTiming();
            instrument = std::make_unique<LiveInstrument>(48000);  // every note stale again
            instrument->setDesign(design);
            instrument->process(block.data(), 64);
            note = lowest;
            state.ResumeTiming();
        }
        const auto pressed = Clock::now();
        instrument->noteOn(LiveInstrument::Source::keys, note, 127);
        // An audio thread that asks every 0.1 ms.
        while (!instrument->isReady(note))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
        state.SetIterationTime(seconds);
        waits.push_back(seconds * 1000.0);
        state.PauseTiming();
        instrument->noteOff(LiveInstrument::Source::keys, note);
        instrument->process(block.data(), 64);
        note += 2;
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = *std::max_element(waits.begin(), waits.end());
    state.counters["median_ms"] = upperMedian(waits);
}
BENCHMARK(firstPress)->Arg(22)->Iterations(26)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstPress)->Arg(4999)->Iterations(13)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two clients of the benchmark on the JACK server: one sends, one hears.
struct JackProbe {
    jack_client_t* sender = nullptr;
    jack_client_t* listener = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* audioIn = nullptr;
    std::atomic<int> noteToSend{-1};
    std::atomic<jack_nframes_t> sentAt{0};
    std::atomic<bool> sent{false};
    std::atomic<jack_nframes_t> heardAt{0};
    std::atomic<bool> heard{false};

    static int send(jack_nframes_t frames, void* self)
    {
        auto& probe = *static_cast<JackProbe*>(self);
        void* buffer = jack_port_get_buffer(probe.midiOut, frames);
        jack_midi_clear_buffer(buffer);
        const int note = probe.noteToSend.exchange(-1);
        if (note >= 0) {
            const jack_midi_data_t on[3] = {0x90, static_cast<jack_midi_data_t>(note), 127};
            jack_midi_event_write(buffer, 0, on, 3);
            probe.sentAt = jack_last_frame_time(probe.sender);
            probe.sent = true;
        }
        return 0;
    }

    static int listen(jack_nframes_t frames, void* self)
    {
        auto& probe = *static_cast<JackProbe*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(probe.audioIn, frames));
        if (!probe.sent || probe.heard)
            return 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
            if (in[i] != 0.0f) {
                probe.heardAt = jack_last_frame_time(probe.listener) + i;
                probe.heard = true;
                break;
            }
        return 0;
    }
};

void midiToSound(benchmark::State& state)
{
    JackProbe probe;
    probe.sender = jack_client_open("tonalis1 bench sender", JackNoStartServer, nullptr);
    probe.listener = jack_client_open("tonalis1 bench listener", JackNoStartServer, nullptr);
    if (probe.sender == nullptr || probe.listener == nullptr) {
        state.SkipWithError("no JACK server: run it through scripts/with-jack.sh");
        return;
    }
    InstrumentPlayer player;
    std::string reason;
    if (!player.start(reason) || player.jackClient() == nullptr) {
        state.SkipWithError(reason.empty() ? "the instrument is no JACK client" : reason.c_str());
        return;
    }
    player.instrument()->setDesign(noteDesignOf(seriesPatch(220.0f)));
    std::vector<int> notes;
    for (int note = 48; note < 72; ++note)
        notes.push_back(note);
    player.instrument()->prepare(notes);
    for (int note = 48; note < 72; ++note)
        while (!player.instrument()->isReady(note))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

    probe.midiOut = jack_port_register(probe.sender, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    probe.audioIn = jack_port_register(probe.listener, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(probe.sender, &JackProbe::send, &probe);
    jack_set_process_callback(probe.listener, &JackProbe::listen, &probe);
    jack_activate(probe.sender);
    jack_activate(probe.listener);
    jack_connect(probe.sender, "tonalis1 bench sender:out", player.jackClient()->midiPortAddress().c_str());
    jack_connect(probe.listener, "Tonalis1:out_0", "tonalis1 bench listener:in");
    const double rate = jack_get_sample_rate(probe.sender);
    const double period = jack_get_buffer_size(probe.sender) / rate * 1000.0;

    std::vector<double> delays;
    int note = 48;
    for (auto _ : state) {
        probe.sent = false;
        probe.heard = false;
        probe.noteToSend = note;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!probe.heard && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double delay = (static_cast<double>(probe.heardAt - probe.sentAt)) / rate;
        state.SetIterationTime(delay);
        delays.push_back(delay * 1000.0);
        // All sound off, and the note's sound gone, before the next.
        player.instrument()->silenceAll(LiveInstrument::Source::keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        note = note == 71 ? 48 : note + 1;
    }
    jack_deactivate(probe.sender);
    jack_deactivate(probe.listener);
    jack_client_close(probe.sender);
    jack_client_close(probe.listener);
    state.counters["period_ms"] = period;
    state.counters["worst_ms"] = *std::max_element(delays.begin(), delays.end());
    state.counters["median_ms"] = upperMedian(delays);
}
BENCHMARK(midiToSound)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
