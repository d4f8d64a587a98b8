#include "VoiceEngine.h"

#include "VelocityLaw.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr unsigned char noteOffStatus = 0x80;
constexpr unsigned char noteOnStatus = 0x90;
constexpr unsigned char controlStatus = 0xB0;
constexpr unsigned char sustainPedal = 64;
constexpr unsigned char allSoundOff = 120;
constexpr unsigned char allNotesOff = 123;

bool isValidNote(int note)
{
    return note >= 0 && note < VoiceEngine::noteCount;
}

// Within full scale, and silence for anything that is not a number.
float heldToFullScale(float value)
{
    return value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

VoiceEngine::VoiceEngine(int rate)
    : sampleRate(rate), releaseFrames(framesOf(defaultReleaseSeconds)), giveWayFrames(framesOf(giveWaySeconds)),
      gainGlideFrames(framesOf(gainGlideSeconds))
{
}

int VoiceEngine::framesOf(double seconds) const
{
    return std::max(1, static_cast<int>(std::lround(seconds * sampleRate)));
}

void VoiceEngine::setReleaseSeconds(double seconds)
{
    releaseFrames = framesOf(std::max(seconds, 0.0));
}

void VoiceEngine::setOutputGain(float gain)
{
    if (gain == targetGain)
        return;
    targetGain = gain;
    gainStep = (gain - outputGain) / static_cast<float>(gainGlideFrames);
    gainFramesLeft = gainGlideFrames;
}

void VoiceEngine::setTransposition(int semitones)
{
    transposition = semitones;
}

void VoiceEngine::noteOn(int key, int velocity)
{
    if (velocity <= 0) {
        noteOff(key);
        return;
    }
    const int note = key + transposition;
    if (!isValidNote(key) || !isValidNote(note))
        return;
    // A key struck again lets go of its earlier sound, which fades out; an
    // earlier strike still waiting for its sound gives way to this one.
    for (Voice& voice : voices) {
        if (voice.key != key)
            continue;
        if (voice.stage == Stage::waiting)
            voice = Voice{};
        else if (voice.stage == Stage::held || voice.stage == Stage::sustained)
            release(voice, releaseFrames);
    }
    Voice* voice = freeVoice();
    if (voice == nullptr)
        voice = giveWay();
    *voice = Voice{};
    voice->key = key;
    voice->note = note;
    voice->gain = velocityGain(velocity);
    voice->order = ++started;
    voice->sample = table[static_cast<size_t>(note)];
    if (voice->sample != nullptr)
        start(*voice);
    else
        voice->stage = Stage::waiting;
}

void VoiceEngine::noteOff(int key)
{
    for (Voice& voice : voices) {
        if (voice.key != key)
            continue;
        if (voice.stage == Stage::waiting && !voice.sustainOnStart)
            letGoWaiting(voice);
        else if (voice.stage == Stage::held)
            letGo(voice);
    }
}

// A note let go of before its sound came never sounds: heard late, it would
// be a note nobody is playing any more. The sustain pedal keeps it wanted.
void VoiceEngine::letGoWaiting(Voice& voice)
{
    if (sustainDown)
        voice.sustainOnStart = true;
    else
        voice = Voice{};
}

void VoiceEngine::letGo(Voice& voice)
{
    if (sustainDown)
        voice.stage = Stage::sustained;
    else
        release(voice, releaseFrames);
}

void VoiceEngine::setSustain(bool down)
{
    sustainDown = down;
    if (down)
        return;
    for (Voice& voice : voices) {
        if (voice.stage == Stage::sustained)
            release(voice, releaseFrames);
        else if (voice.stage == Stage::waiting && voice.sustainOnStart)
            voice = Voice{};
    }
}

void VoiceEngine::releaseAll()
{
    for (Voice& voice : voices) {
        if (voice.stage == Stage::waiting)
            voice = Voice{};
        else if (voice.stage == Stage::held || voice.stage == Stage::sustained)
            release(voice, releaseFrames);
    }
}

void VoiceEngine::silenceAll()
{
    for (Voice& voice : voices) {
        if (voice.stage == Stage::waiting)
            voice = Voice{};
        else if (voice.stage != Stage::idle)
            release(voice, giveWayFrames);
    }
    for (Voice& fading : fades)
        if (fading.stage != Stage::idle)
            release(fading, giveWayFrames);
}

void VoiceEngine::handleMidi(const unsigned char* bytes, std::size_t size)
{
    if (size < 3)
        return;
    const unsigned char status = bytes[0] & 0xF0;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes[2] & 0x7F;
    if (status == noteOnStatus)
        noteOn(data1, data2);
    else if (status == noteOffStatus)
        noteOff(data1);
    else if (status == controlStatus && data1 == sustainPedal)
        setSustain(data2 >= 64);
    else if (status == controlStatus && data1 == allSoundOff)
        silenceAll();
    else if (status == controlStatus && data1 == allNotesOff)
        releaseAll();
}

VoiceEngine::Voice* VoiceEngine::freeVoice()
{
    for (Voice& voice : voices)
        if (voice.stage == Stage::idle)
            return &voice;
    return nullptr;
}

// The oldest note moves to a fade slot and fades out there, so that its slot
// can take the new note at once.
VoiceEngine::Voice* VoiceEngine::giveWay()
{
    Voice* oldest = &*std::min_element(voices.begin(), voices.end(),
                                       [](const Voice& a, const Voice& b) { return a.order < b.order; });
    if (oldest->stage != Stage::waiting) {
        Voice* slot = &*std::min_element(fades.begin(), fades.end(), [](const Voice& a, const Voice& b) {
            // A free slot first, then the one furthest faded.
            return (a.stage == Stage::idle ? -1.0f : a.fade) < (b.stage == Stage::idle ? -1.0f : b.fade);
        });
        *slot = *oldest;
        release(*slot, giveWayFrames);
    }
    return oldest;
}

void VoiceEngine::release(Voice& voice, int frames)
{
    const float step = voice.fade / static_cast<float>(frames);
    // A voice already fading keeps the faster of the two fades.
    if (voice.stage != Stage::releasing || step > voice.fadeStep)
        voice.fadeStep = step;
    voice.stage = Stage::releasing;
}

// A note that waited starts from its first frame, held by its key or, if
// the key was let go of under the sustain pedal, by the pedal.
void VoiceEngine::start(Voice& voice)
{
    voice.position = 0;
    voice.stage = std::exchange(voice.sustainOnStart, false) ? Stage::sustained : Stage::held;
}

void VoiceEngine::startDesign(long designId)
{
    currentDesign = designId;
    for (const NoteSample*& entry : table) {
        const NoteSample* old = entry;
        entry = nullptr;
        retire(old);
    }
}

void VoiceEngine::install(const NoteSample* sample)
{
    if (sample == nullptr)
        return;
    if (sample->designId != currentDesign || !isValidNote(sample->note)) {
        retire(sample);
        return;
    }
    const NoteSample*& entry = table[static_cast<size_t>(sample->note)];
    const NoteSample* old = entry;
    entry = sample;
    retire(old);
    for (Voice& voice : voices)
        if (voice.stage == Stage::waiting && voice.note == sample->note) {
            voice.sample = sample;
            start(voice);
        }
}

bool VoiceEngine::hasSample(int note) const
{
    return isValidNote(note) && table[static_cast<size_t>(note)] != nullptr;
}

void VoiceEngine::mix(Voice& voice, float* out, int frames)
{
    if (voice.sample == nullptr) {  // cannot happen: a sounding voice always has its sound
        voice = Voice{};
        return;
    }
    const NoteSample& sample = *voice.sample;
    const std::size_t end = sample.soundEnd();
    for (int done = 0; done < frames;) {
        if (voice.position >= end) {
            if (sample.loopLength == 0) {
                voice = Voice{};  // the note's second is over
                return;
            }
            voice.position -= sample.loopLength;  // held: round the sustain loop again
        }
        const int n = static_cast<int>(std::min<std::size_t>(end - voice.position, static_cast<std::size_t>(frames - done)));
        if (!mixStretch(voice, sample.samples.data() + voice.position, out + done, n)) {
            voice = Voice{};  // faded out
            return;
        }
        voice.position += static_cast<std::size_t>(n);
        done += n;
    }
    if (voice.position >= end && sample.loopLength == 0)
        voice = Voice{};
}

bool VoiceEngine::mixStretch(Voice& voice, const float* source, float* out, int n)
{
    if (voice.stage != Stage::releasing) {
        for (int i = 0; i < n; ++i)
            out[i] += source[i] * voice.gain;
        return true;
    }
    float fade = voice.fade;
    for (int i = 0; i < n && fade > 0.0f; ++i) {
        out[i] += source[i] * (voice.gain * fade);
        fade -= voice.fadeStep;
    }
    voice.fade = fade;
    return fade > 0.0f;
}

// The voices mix into a buffer of the engine's own, a stretch at a time,
// and only the final samples reach `out`: whatever the caller's buffer held
// before, and whoever reads it meanwhile, it never holds a partial sum.
void VoiceEngine::render(float* out, int frames)
{
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, mixFrames);
        std::fill_n(mixBuffer.begin(), n, 0.0f);
        for (Voice& voice : voices)
            if (voice.stage != Stage::idle && voice.stage != Stage::waiting)
                mix(voice, mixBuffer.data(), n);
        for (Voice& fading : fades)
            if (fading.stage != Stage::idle)
                mix(fading, mixBuffer.data(), n);
        writeOutput(out + done, n);
        done += n;
    }
    retireUnused();
}

void VoiceEngine::writeOutput(float* out, int frames)
{
    int i = 0;
    for (; i < frames && gainFramesLeft > 0; ++i) {
        // The last step lands on the target exactly, whatever the rounding on the way.
        outputGain = --gainFramesLeft == 0 ? targetGain : outputGain + gainStep;
        out[i] = heldToFullScale(mixBuffer[static_cast<size_t>(i)] * outputGain);
    }
    for (; i < frames; ++i)
        out[i] = heldToFullScale(mixBuffer[static_cast<size_t>(i)] * outputGain);
}

bool VoiceEngine::inUse(const NoteSample* sample) const
{
    auto plays = [sample](const Voice& voice) { return voice.stage != Stage::idle && voice.sample == sample; };
    return std::any_of(voices.begin(), voices.end(), plays) || std::any_of(fades.begin(), fades.end(), plays);
}

void VoiceEngine::retire(const NoteSample* sample)
{
    if (sample == nullptr)
        return;
    if (!inUse(sample) && retired.push(sample))
        return;
    const auto slot = std::find(retiring.begin(), retiring.end(), nullptr);
    // With no room left (the owner has stopped collecting) the sample is
    // kept for good rather than freed while it might play.
    if (slot != retiring.end())
        *slot = sample;
}

void VoiceEngine::retireUnused()
{
    for (const NoteSample*& sample : retiring)
        if (sample != nullptr && !inUse(sample) && retired.push(sample))
            sample = nullptr;
}

const NoteSample* VoiceEngine::takeRetired()
{
    return retired.pop().value_or(nullptr);
}

std::bitset<VoiceEngine::noteCount> VoiceEngine::soundingNotes() const
{
    std::bitset<noteCount> notes;
    for (const Voice& voice : voices)
        if (voice.stage != Stage::idle)
            notes.set(static_cast<size_t>(voice.note));
    return notes;
}

std::bitset<VoiceEngine::noteCount> VoiceEngine::waitingNotes() const
{
    std::bitset<noteCount> notes;
    for (const Voice& voice : voices)
        if (voice.stage == Stage::waiting)
            notes.set(static_cast<size_t>(voice.note));
    return notes;
}

std::bitset<VoiceEngine::noteCount> VoiceEngine::readyNotes() const
{
    std::bitset<noteCount> notes;
    for (int note = 0; note < noteCount; ++note)
        if (table[static_cast<size_t>(note)] != nullptr)
            notes.set(static_cast<size_t>(note));
    return notes;
}

std::vector<const NoteSample*> VoiceEngine::surrender()
{
    std::vector<const NoteSample*> held;
    auto keep = [&held](const NoteSample* sample) {
        if (sample != nullptr && std::find(held.begin(), held.end(), sample) == held.end())
            held.push_back(sample);
    };
    for (const NoteSample*& entry : table)
        keep(std::exchange(entry, nullptr));
    for (const NoteSample*& entry : retiring)
        keep(std::exchange(entry, nullptr));
    while (const NoteSample* sample = takeRetired())
        keep(sample);
    for (Voice& voice : voices)
        voice = Voice{};
    for (Voice& voice : fades)
        voice = Voice{};
    return held;
}
