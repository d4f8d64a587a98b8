#pragma once

// The voices: notes played from ready samples and mixed into one mono
// output. Everything here runs on the audio thread (a device callback, a
// plugin's run()): it never allocates, never locks, never renders and never
// touches a file; every array it uses is made by the constructor.
//
// A note-on starts a voice on the note's sample from its first frame; a
// note-off fades it to silence over the release time. A note still held at
// the end of its second goes round its sample's sustain loop until it is
// let go of, or, with no loop, simply ends there. A note let go of before its
// sample came never sounds (unless the sustain pedal holds it), and a key
// struck again while its note waits replaces the waiting note. The velocity sets the voice's gain
// (VelocityLaw.h). With every voice busy, the oldest note gives way: it
// fades out within a few milliseconds while the new one starts. Voices mix
// in floating point; the output, times the output gain, is held within -1
// to 1.
//
// A key plays the note a transposition away (none unless set), so a
// transposed note sounds at its exact pitch from its own sample; the key
// that struck a note lets go of it, whatever the transposition is by then.
//
// Samples come from outside (made off the audio thread) through install()
// and go back through takeRetired() once neither the note table nor any
// voice holds them, for the owner to free on a thread of its own. A note-on
// for a note whose sample is not there yet waits for it and starts when it
// comes.

#include "ChannelPitch.h"
#include "NoteSample.h"
#include "SincInterpolator.h"
#include "SpscQueue.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

class VoiceEngine {
public:
    static constexpr int voiceCount = 32;        // notes sounding at once
    static constexpr int fadeCount = 16;         // voices that gave way, fading out
    static constexpr int noteCount = 128;
    static constexpr double defaultReleaseSeconds = 0.030;
    static constexpr double giveWaySeconds = 0.005;
    // A new output gain is reached in a straight line over this time, so that
    // a level turned or automated while notes sound never clicks.
    static constexpr double gainGlideSeconds = 0.010;
    static constexpr std::size_t retiredCapacity = 1024;

    explicit VoiceEngine(int rate);
    VoiceEngine(const VoiceEngine&) = delete;
    VoiceEngine& operator=(const VoiceEngine&) = delete;

    int rate() const { return sampleRate; }

    // The note played is key + transposition; velocity 0 is a note-off. The
    // channel's wheels bend it.
    void noteOn(int key, int velocity, int channel = 0);
    void noteOff(int key);
    void setSustain(bool down);
    // All notes off: every held and sustained note is released.
    void releaseAll();
    // All sound off: every voice fades out within giveWaySeconds.
    void silenceAll();
    // A MIDI message on any channel: note on and off, sustain (CC 64), all
    // sound off (CC 120), all notes off (CC 123), and what bends a channel's
    // notes (ChannelPitch.h): pitch bend, the mod wheel (CC 1), RPN 0 and
    // reset all controllers (CC 121); others are ignored.
    void handleMidi(const unsigned char* bytes, std::size_t size);

    void setReleaseSeconds(double seconds);
    // Glides from the gain now heard to `gain` over gainGlideSeconds.
    void setOutputGain(float gain);
    // Semitones between a key and the note it plays, for keys struck from
    // now on; a key whose note would fall outside 0 to 127 plays nothing.
    void setTransposition(int semitones);

    // From now on only samples of design `designId` play: the others leave
    // the note table, and a note-on waits for its new sample. Voices already
    // sounding play on to their end.
    void startDesign(long designId);
    long designId() const { return currentDesign; }
    // Puts a sample in the table for its note, starting voices that wait for
    // it; one of another design is retired at once.
    void install(const NoteSample* sample);
    bool hasSample(int note) const;
    // The note a key plays now: the key plus the transposition, or -1.
    int noteOfKey(int key) const;

    // Writes `frames` mono samples.
    void render(float* out, int frames);

    // The next sample that nothing here uses any more, or null: for the
    // owner to free, away from the audio thread. Called by one thread only.
    const NoteSample* takeRetired();
    // The notes (not keys) that sound or wait for their sample.
    std::bitset<noteCount> soundingNotes() const;
    // The notes struck that wait for their sample.
    std::bitset<noteCount> waitingNotes() const;
    // The notes whose sample of the current design is in the table.
    std::bitset<noteCount> readyNotes() const;

    // Only while no audio runs: empties the engine and gives back every
    // sample it still holds, for the owner to free.
    std::vector<const NoteSample*> surrender();

private:
    enum class Stage : std::uint8_t { idle, waiting, held, sustained, releasing };
    struct Voice {
        const NoteSample* sample = nullptr;
        int key = -1;   // what lets go of it
        int note = -1;  // what it plays
        Stage stage = Stage::idle;
        bool sustainOnStart = false;  // let go of under the sustain pedal while it waited
        int channel = 0;              // whose wheels bend it
        double position = 0.0;        // in samples; whole while it plays as rendered
        bool wentRound = false;       // has gone round its sustain loop
        float gain = 0.0f;
        float fade = 1.0f;       // the release's share of the gain
        float fadeStep = 0.0f;   // taken off fade per frame while releasing
        std::uint64_t order = 0; // the oldest note gives way first
    };

    Voice* freeVoice();
    Voice* giveWay();
    void release(Voice& voice, int frames);
    // A note-off: released, or kept sounding while the pedal is down.
    void letGo(Voice& voice);
    void letGoWaiting(Voice& voice);
    void start(Voice& voice);
    void mix(Voice& voice, float* out, int frames);
    // Adds n samples of one voice; false once its release has faded out.
    bool mixStretch(Voice& voice, const float* source, float* out, int n);
    // Adds n samples of a voice read between its samples, at `speeds` (or,
    // with none, at the speeds that bring it back onto a whole sample).
    void mixBent(Voice& voice, const double* speeds, float* out, int n);
    float sampleAt(const Voice& voice, long n) const;
    // Whether a voice plays its samples as rendered, one per frame.
    bool playsAsRendered(const Voice& voice) const;
    // The speeds of every channel a bent voice needs, for the next n frames.
    void prepareSpeeds(int n);
    // The mix times the output gain, held within full scale, into `out`.
    void writeOutput(float* out, int frames);
    bool inUse(const NoteSample* sample) const;
    void retire(const NoteSample* sample);
    void retireUnused();
    int framesOf(double seconds) const;

    int sampleRate;
    int releaseFrames;
    int giveWayFrames;
    int gainGlideFrames;
    float outputGain = 1.0f;      // heard now
    float targetGain = 1.0f;
    float gainStep = 0.0f;        // added per frame while gliding
    int gainFramesLeft = 0;
    int transposition = 0;
    bool sustainDown = false;
    long currentDesign = 0;
    std::uint64_t started = 0;
    static constexpr int mixFrames = 256;
    static constexpr int channelCount = 16;
    std::array<float, mixFrames> mixBuffer{};
    std::array<ChannelPitch, channelCount> channels;
    std::array<std::array<double, mixFrames>, channelCount> channelSpeeds{};
    std::bitset<channelCount> speedsReady;
    const SincInterpolator& interpolator;
    double realignStep;  // the most a voice runs fast to come back onto a whole sample
    std::array<Voice, voiceCount> voices;
    std::array<Voice, fadeCount> fades;
    std::array<const NoteSample*, noteCount> table{};
    // Out of the table but still played by a voice (at most one per voice),
    // or waiting for room in `retired`.
    std::array<const NoteSample*, 4 * (voiceCount + fadeCount)> retiring{};
    SpscQueue<const NoteSample*> retired{retiredCapacity};
};
