#include "VoiceEngine.h"

#include "VelocityLaw.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr unsigned char noteOffStatus = 0x80;
constexpr unsigned char noteOnStatus = 0x90;
constexpr unsigned char controlStatus = 0xB0;
constexpr unsigned char pitchBendStatus = 0xE0;
constexpr unsigned char sustainPedal = 64;
constexpr unsigned char resetControllers = 121;
// A voice back from a bend runs at most this much longer a stretch to come
// back onto a whole sample: under 2 cents, for under 20 ms.
constexpr double realignSeconds = 0.02;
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
      gainGlideFrames(framesOf(gainGlideSeconds)), interpolator(SincInterpolator::shared()),
      realignStep(1.0 / (realignSeconds * rate))
{
    channels.fill(ChannelPitch(rate));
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

void VoiceEngine::noteOn(int key, int velocity, int channel)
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
    voice->channel = channel & (channelCount - 1);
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
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes[2] & 0x7F;
    if (status == noteOnStatus)
        noteOn(data1, data2, channel);
    else if (status == noteOffStatus)
        noteOff(data1);
    else if (status == pitchBendStatus)
        channels[static_cast<size_t>(channel)].pitchBend(data1 | data2 << 7);
    else if (status == controlStatus && data1 == sustainPedal)
        setSustain(data2 >= 64);
    else if (status == controlStatus && data1 == allSoundOff)
        silenceAll();
    else if (status == controlStatus && data1 == allNotesOff)
        releaseAll();
    else if (status == controlStatus)
        channels[static_cast<size_t>(channel)].controller(data1, data2);
    if (status == controlStatus && data1 == resetControllers)
        setSustain(false);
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
    voice.position = 0.0;
    voice.wentRound = false;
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

int VoiceEngine::noteOfKey(int key) const
{
    const int note = key + transposition;
    return isValidNote(key) && isValidNote(note) ? note : -1;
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
    if (!playsAsRendered(voice)) {
        const auto channel = static_cast<size_t>(voice.channel);
        mixBent(voice, speedsReady.test(channel) ? channelSpeeds[channel].data() : nullptr, out, frames);
        return;
    }
    const NoteSample& sample = *voice.sample;
    const std::size_t end = sample.soundEnd();
    auto position = static_cast<std::size_t>(voice.position);
    for (int done = 0; done < frames;) {
        if (position >= end) {
            if (sample.loopLength == 0) {
                voice = Voice{};  // the note's second is over
                return;
            }
            position -= sample.loopLength;  // held: round the sustain loop again
            voice.wentRound = true;
        }
        const int n = static_cast<int>(std::min<std::size_t>(end - position, static_cast<std::size_t>(frames - done)));
        if (!mixStretch(voice, sample.samples.data() + position, out + done, n)) {
            voice = Voice{};  // faded out
            return;
        }
        position += static_cast<std::size_t>(n);
        done += n;
    }
    voice.position = static_cast<double>(position);
    if (position >= end && sample.loopLength == 0)
        voice = Voice{};
}

bool VoiceEngine::playsAsRendered(const Voice& voice) const
{
    return !speedsReady.test(static_cast<size_t>(voice.channel)) && voice.position == std::floor(voice.position);
}

// A bent voice reads between its samples at its channel's speeds; one whose
// channel has come back straight runs a little fast until it lands on a
// whole sample, from where it plays its samples as rendered again.
void VoiceEngine::mixBent(Voice& voice, const double* speeds, float* out, int n)
{
    const NoteSample& sample = *voice.sample;
    const auto end = static_cast<double>(sample.soundEnd());
    auto at = [&](long k) { return sampleAt(voice, k); };
    for (int i = 0; i < n; ++i) {
        double speed = 1.0;
        if (speeds != nullptr) {
            speed = speeds[i];
        } else {
            const double left = std::ceil(voice.position) - voice.position;
            speed = 1.0 + std::min(left, realignStep);
        }
        float gain = voice.gain;
        if (voice.stage == Stage::releasing) {
            if (voice.fade <= 0.0f) {
                voice = Voice{};
                return;
            }
            gain *= voice.fade;
            voice.fade -= voice.fadeStep;
        }
        // Straight from the samples where every tap is there to read: the
        // samples after the loop's end repeat its start.
        const double filterSpeed = speed * sample.highestFrequency > SincInterpolator::flatBand ? speed : 1.0;
        const auto base = static_cast<long>(voice.position);
        const int span = SincInterpolator::reach(filterSpeed);
        const auto lowest = voice.wentRound ? static_cast<long>(sample.loopStart) : 0L;
        const bool inside = base - span + 1 >= lowest && base + span < static_cast<long>(sample.samples.size());
        const float value = inside ? interpolator.valueAt(sample.samples.data(), voice.position, filterSpeed)
                                   : interpolator.valueAt(voice.position, filterSpeed, at);
        out[i] += value * gain;
        voice.position += speed;
        if (speeds == nullptr && std::fabs(voice.position - std::round(voice.position)) < 1e-9)
            voice.position = std::round(voice.position);
        if (voice.position >= end) {
            if (sample.loopLength == 0) {
                voice = Voice{};
                return;
            }
            voice.position -= static_cast<double>(sample.loopLength);
            voice.wentRound = true;
        }
    }
}

// Sample k of a voice's note: past the loop's end the loop again, and
// before its start, once the voice has gone round, the loop's end.
float VoiceEngine::sampleAt(const Voice& voice, long k) const
{
    const NoteSample& sample = *voice.sample;
    if (k < 0)
        return 0.0f;
    auto index = static_cast<std::size_t>(k);
    if (sample.loopLength > 0) {
        if (index >= sample.soundEnd())
            index = sample.loopStart + (index - sample.loopStart) % sample.loopLength;
        else if (voice.wentRound && index < sample.loopStart)
            index += sample.loopLength;
    }
    return index < sample.samples.size() ? sample.samples[index] : 0.0f;
}

void VoiceEngine::prepareSpeeds(int n)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        ChannelPitch& pitch = channels[static_cast<size_t>(channel)];
        speedsReady.set(static_cast<size_t>(channel), !pitch.isStraight());
        if (!pitch.isStraight())
            pitch.speeds(channelSpeeds[static_cast<size_t>(channel)].data(), n);
    }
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
        prepareSpeeds(n);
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
