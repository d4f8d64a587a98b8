#pragma once

// The design played live: from the computer's keys and from MIDI, in
// chords, through one audio callback. It joins the voice engine (audio
// thread) to a worker thread that renders the notes, and to the threads the
// events come from, without a lock or an allocation on the audio thread.
//
// - Each source of events (the window's keys, a MIDI port, ...) calls
//   send() from one thread of its own; send() is real-time safe, so a MIDI
//   thread may call it too. Events reach the voices at the start of the next
//   audio block.
// - A note that is not ready is rendered on the worker at once and starts
//   as soon as it is; while it renders, nothing of an older design plays
//   in its place.
// - After setDesign() every note is stale: the notes played recently are
//   rendered again in the background, and the next press plays the new sound.
// - The owner stops the audio (no more process() calls) before destroying it.

#include "NoteRender.h"
#include "SpscQueue.h"
#include "VoiceEngine.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

class RenderProgress;

class LiveInstrument {
public:
    enum class Source { keys, midiPort, midiConnection };
    static constexpr int sourceCount = 3;
    // Notes rendered again after an edit: the ones played last.
    static constexpr int recentNotes = 16;

    explicit LiveInstrument(int rate);
    ~LiveInstrument();
    LiveInstrument(const LiveInstrument&) = delete;
    LiveInstrument& operator=(const LiveInstrument&) = delete;

    int rate() const { return outputRate; }

    // From the thread that owns the instrument: the design every later note
    // plays. A design equal to the current one changes nothing.
    void setDesign(const NoteDesign& design);
    void setReleaseSeconds(double seconds);

    // One MIDI message (up to three bytes), from the source's own thread.
    void send(Source source, const unsigned char* message, std::size_t size);
    void noteOn(Source source, int note, int velocity);
    void noteOff(Source source, int note);
    // All notes off (every note let go) and all sound off.
    void releaseAll(Source source);
    void silenceAll(Source source);

    // Renders the note ahead of its first press, after the notes that keys
    // wait for. Any thread but the audio thread.
    void prepare(int note);

    // The audio thread: `frames` mono samples at rate().
    void process(float* out, int frames);

    // The notes sounding or waiting for their sound, as of the last block.
    std::bitset<VoiceEngine::noteCount> soundingNotes() const;
    // Whether the note's sound for the current design has been handed to
    // the voices (it plays at the next block).
    bool isReady(int note) const;

private:
    struct Event {
        unsigned char bytes[3];
    };

    void work();
    int nextNote(long designId, std::vector<int>& refresh, long& refreshFor);
    std::vector<int> recentlyPlayed() const;
    void render(int note, const std::shared_ptr<const NoteDesign>& design, long designId);
    void freeRetired();
    void wantNote(int note);

    const int outputRate;
    VoiceEngine engine;
    std::array<std::unique_ptr<SpscQueue<Event>>, sourceCount> events;
    SpscQueue<const NoteSample*> installs{256};

    // The design, shared by the owner's thread and the worker.
    mutable std::mutex designLock;
    std::shared_ptr<const NoteDesign> design;
    RenderProgress* activeRender = nullptr;  // under designLock
    std::vector<int> ahead;                  // under designLock: notes to prepare
    std::atomic<long> designId{1};
    std::atomic<double> releaseSeconds{VoiceEngine::defaultReleaseSeconds};

    std::array<std::atomic<long>, VoiceEngine::noteCount> readyFor{};    // design id handed to the voices
    std::array<std::atomic<std::uint64_t>, VoiceEngine::noteCount> lastPlayed{};
    std::atomic<std::uint64_t> plays{0};
    std::array<std::atomic<std::uint64_t>, 2> wanted{};                  // notes to render first, as bits
    std::array<std::atomic<std::uint64_t>, 2> sounding{};

    std::counting_semaphore<> wake{0};
    std::atomic<bool> stopping{false};
    std::thread worker;
};
