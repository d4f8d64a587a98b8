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
// - The worker renders what the NotePlan says: first every note struck that
//   waits for its sound, then the notes played last, then the notes the
//   owner wants ready ahead. A key struck while a note renders ahead of its
//   press interrupts that render, which comes again later. A struck note
//   starts as soon as its sound is ready; while it renders, nothing of an
//   older design plays in its place.
// - After setDesign() every note is stale: the same plan renders them again
//   for the new design, and the next press plays the new sound.
// - The owner stops the audio (no more process() calls) before destroying it.
// - Nothing runs while nothing happens: the worker sleeps until an event, an
//   edit or a change in what sounds wakes it, so an idle instrument costs
//   only its audio blocks.

#include "AtomicNotes.h"
#include "NotePlan.h"
#include "NoteRender.h"
#include "SpscQueue.h"
#include "VoiceEngine.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <span>
#include <thread>
#include <vector>

class RenderProgress;

class LiveInstrument {
public:
    enum class Source { keys, midiPort, midiConnection };
    static constexpr int sourceCount = 3;
    // Notes kept ready, and rendered again after an edit: the ones played last.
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
    // The output gain, reached over VoiceEngine::gainGlideSeconds so that it
    // never clicks; 1 plays the voices at their own level. Any thread.
    void setOutputGain(float gain);
    // Called on the worker's thread (never the audio thread) soon after the
    // notes sounding or waiting change, with no call while nothing changes;
    // null for none. Once this returns, the handler given before is never
    // called again.
    void setChangeHandler(std::function<void()> handler);

    // One MIDI message (up to three bytes), from the source's own thread.
    void send(Source source, const unsigned char* message, std::size_t size);
    void noteOn(Source source, int note, int velocity);
    void noteOff(Source source, int note);
    // All notes off (every note let go) and all sound off.
    void releaseAll(Source source);
    void silenceAll(Source source);

    // Renders these notes ahead of their first press, in this order, after
    // the notes played last and in place of the notes given before. Any
    // thread but the audio thread.
    void prepare(std::span<const int> notes);

    // The audio thread: `frames` mono samples at rate().
    void process(float* out, int frames);

    // The notes sounding or waiting for their sound, as of the last block.
    std::bitset<VoiceEngine::noteCount> soundingNotes() const { return sounding.load(); }
    // The notes struck that wait for their sound, as of the last block.
    std::bitset<VoiceEngine::noteCount> waitingNotes() const { return waiting.load(); }
    // Whether the note's sound for the current design has been handed to
    // the voices (it plays at the next block).
    bool isReady(int note) const;

private:
    struct Event {
        unsigned char bytes[3];
    };

    void work();
    // The next note to render, and whether a key waits for it.
    int nextNote(long designId, bool& pressed);
    std::vector<int> recentlyPlayed() const;
    NotePlan::Notes readyNotes(long designId) const;
    void render(int note, bool pressed, NoteRenderer& renderer, long designId);
    void handOver(std::unique_ptr<NoteSample> sample, long designId);
    void freeRetired();
    void takeNewDesign();
    void reportChange();

    const int outputRate;
    VoiceEngine engine;
    std::array<std::unique_ptr<SpscQueue<Event>>, sourceCount> events;
    SpscQueue<const NoteSample*> installs{256};

    // The design, shared by the owner's thread and the worker.
    mutable std::mutex designLock;
    std::shared_ptr<const NoteDesign> design;
    RenderProgress* activeRender = nullptr;  // under designLock
    std::vector<int> preparedNotes;          // under designLock
    std::atomic<long> designId{1};
    std::atomic<double> releaseSeconds{VoiceEngine::defaultReleaseSeconds};
    std::atomic<float> outputGain{1.0f};

    std::mutex handlerLock;  // the worker's and the owner's
    std::function<void()> changeHandler;  // under handlerLock
    std::bitset<VoiceEngine::noteCount> reportedSounding;  // the worker's
    std::bitset<VoiceEngine::noteCount> reportedWaiting;   // the worker's

    NotePlan plan;  // the worker's
    std::array<std::atomic<long>, VoiceEngine::noteCount> readyFor{};  // design id handed to the voices
    std::array<std::atomic<std::uint64_t>, VoiceEngine::noteCount> lastPlayed{};
    std::atomic<std::uint64_t> plays{0};
    AtomicNotes struck;    // struck and not ready when sent: a hint before the next block
    // The note the worker renders ahead of its press (-1: none), and a count
    // that a key struck meanwhile moves on to interrupt that render.
    std::atomic<int> renderingAhead{-1};
    std::atomic<std::uint64_t> interruptions{0};
    AtomicNotes waiting;   // waiting for their sound, as of the last block
    AtomicNotes sounding;

    std::counting_semaphore<> wake{0};
    std::atomic<bool> stopping{false};
    std::thread worker;
};
