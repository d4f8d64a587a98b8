#include "LiveInstrument.h"

#include "NoteSampleMaker.h"
#include "RenderProgress.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::size_t eventsPerSource = 1024;
// How often the worker looks for samples to free when nothing wakes it.
constexpr auto idleWake = std::chrono::milliseconds(50);

bool sameDesign(const NoteDesign& a, const NoteDesign& b)
{
    auto sameTones = [](const std::vector<PartialTone>& x, const std::vector<PartialTone>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const PartialTone& p, const PartialTone& q) {
            return p.freq == q.freq && p.startLevel == q.startLevel && p.endLevel == q.endLevel;
        });
    };
    return a.fundamental == b.fundamental && a.pitchRatio == b.pitchRatio && a.timeEnv == b.timeEnv &&
           sameTones(a.tones, b.tones);
}

bool isNoteOn(const unsigned char* message, std::size_t size)
{
    return size >= 3 && (message[0] & 0xF0) == 0x90 && (message[2] & 0x7F) != 0;
}

}  // namespace

LiveInstrument::LiveInstrument(int rate)
    : outputRate(rate), engine(rate), design(std::make_shared<NoteDesign>())
{
    for (auto& queue : events)
        queue = std::make_unique<SpscQueue<Event>>(eventsPerSource);
    worker = std::thread(&LiveInstrument::work, this);
}

LiveInstrument::~LiveInstrument()
{
    stopping.store(true);
    {
        std::lock_guard<std::mutex> guard(designLock);
        if (activeRender != nullptr)
            activeRender->cancel();
    }
    wake.release();
    worker.join();
    while (std::optional<const NoteSample*> sample = installs.pop())
        delete *sample;
    for (const NoteSample* sample : engine.surrender())
        delete sample;
}

void LiveInstrument::setDesign(const NoteDesign& newDesign)
{
    {
        std::lock_guard<std::mutex> guard(designLock);
        if (sameDesign(*design, newDesign))
            return;
        design = std::make_shared<const NoteDesign>(newDesign);
        designId.fetch_add(1);
        if (activeRender != nullptr)
            activeRender->cancel();
    }
    wake.release();
}

void LiveInstrument::setReleaseSeconds(double seconds)
{
    releaseSeconds.store(seconds);
}

void LiveInstrument::send(Source source, const unsigned char* message, std::size_t size)
{
    if (size == 0 || size > 3)
        return;
    Event event{};
    std::copy_n(message, size, event.bytes);
    if (isNoteOn(message, size)) {
        const int note = message[1] & 0x7F;
        lastPlayed[static_cast<size_t>(note)].store(plays.fetch_add(1) + 1);
        if (!isReady(note))
            wantNote(note);
    }
    events[static_cast<size_t>(source)]->push(event);
}

void LiveInstrument::noteOn(Source source, int note, int velocity)
{
    const unsigned char message[3] = {0x90, static_cast<unsigned char>(note & 0x7F),
                                      static_cast<unsigned char>(std::clamp(velocity, 0, 127))};
    send(source, message, 3);
}

void LiveInstrument::noteOff(Source source, int note)
{
    const unsigned char message[3] = {0x80, static_cast<unsigned char>(note & 0x7F), 0};
    send(source, message, 3);
}

void LiveInstrument::releaseAll(Source source)
{
    const unsigned char message[3] = {0xB0, 123, 0};
    send(source, message, 3);
}

void LiveInstrument::silenceAll(Source source)
{
    const unsigned char message[3] = {0xB0, 120, 0};
    send(source, message, 3);
}

bool LiveInstrument::isReady(int note) const
{
    return note >= 0 && note < VoiceEngine::noteCount &&
           readyFor[static_cast<size_t>(note)].load(std::memory_order_acquire) == designId.load();
}

void LiveInstrument::prepare(int note)
{
    if (note < 0 || note >= VoiceEngine::noteCount)
        return;
    {
        std::lock_guard<std::mutex> guard(designLock);
        ahead.push_back(note);
    }
    wake.release();
}

void LiveInstrument::wantNote(int note)
{
    wanted[static_cast<size_t>(note / 64)].fetch_or(std::uint64_t{1} << (note % 64));
    wake.release();
}

void LiveInstrument::process(float* out, int frames)
{
    auto followDesign = [this] {
        const long id = designId.load(std::memory_order_acquire);
        if (id != engine.design())
            engine.startDesign(id);
    };
    followDesign();
    // A sample made for a design this block has not heard of yet is only
    // installed after the design has been taken up.
    while (std::optional<const NoteSample*> sample = installs.pop()) {
        followDesign();
        engine.install(*sample);
    }
    engine.setReleaseSeconds(releaseSeconds.load(std::memory_order_relaxed));
    for (auto& queue : events)
        while (std::optional<Event> event = queue->pop())
            engine.handleMidi(event->bytes, 3);
    engine.render(out, frames);
    const std::bitset<VoiceEngine::noteCount> notes = engine.soundingNotes();
    sounding[0].store((notes & std::bitset<VoiceEngine::noteCount>(~0ull)).to_ullong(), std::memory_order_relaxed);
    sounding[1].store((notes >> 64).to_ullong(), std::memory_order_relaxed);
}

std::bitset<VoiceEngine::noteCount> LiveInstrument::soundingNotes() const
{
    std::bitset<VoiceEngine::noteCount> notes(sounding[1].load(std::memory_order_relaxed));
    notes <<= 64;
    notes |= std::bitset<VoiceEngine::noteCount>(sounding[0].load(std::memory_order_relaxed));
    return notes;
}

void LiveInstrument::work()
{
    // Renders wait; the sound and the window never do.
    lowerThisThreadsPriority();
    std::vector<int> refresh;
    long refreshFor = 0;
    while (!stopping.load()) {
        (void)wake.try_acquire_for(idleWake);
        freeRetired();
        std::shared_ptr<const NoteDesign> current;
        long id = 0;
        {
            std::lock_guard<std::mutex> guard(designLock);
            current = design;
            id = designId.load();
        }
        // One note at a time, then a fresh look at what is wanted most.
        const int note = nextNote(id, refresh, refreshFor);
        if (note >= 0) {
            render(note, current, id);
            wake.release();
        }
    }
}

// A note that a key waits for comes first, then the recent notes of an
// edited design, then the notes asked for ahead.
int LiveInstrument::nextNote(long id, std::vector<int>& refresh, long& refreshFor)
{
    for (size_t word = 0; word < wanted.size(); ++word) {
        const std::uint64_t bits = wanted[word].load();
        if (bits == 0)
            continue;
        const int bit = __builtin_ctzll(bits);
        wanted[word].fetch_and(~(std::uint64_t{1} << bit));
        const int note = static_cast<int>(word) * 64 + bit;
        if (!isReady(note))
            return note;
        return nextNote(id, refresh, refreshFor);
    }
    if (refreshFor != id) {
        refreshFor = id;
        refresh = recentlyPlayed();
    }
    while (!refresh.empty()) {
        const int note = refresh.back();
        refresh.pop_back();
        if (!isReady(note))
            return note;
    }
    // Then the notes asked for ahead of time, in the order asked.
    std::lock_guard<std::mutex> guard(designLock);
    while (!ahead.empty()) {
        const int note = ahead.front();
        ahead.erase(ahead.begin());
        if (!isReady(note))
            return note;
    }
    return -1;
}

std::vector<int> LiveInstrument::recentlyPlayed() const
{
    std::vector<std::pair<std::uint64_t, int>> played;
    for (int note = 0; note < VoiceEngine::noteCount; ++note)
        if (const std::uint64_t when = lastPlayed[static_cast<size_t>(note)].load(); when != 0)
            played.emplace_back(when, note);
    std::sort(played.begin(), played.end());
    std::vector<int> notes;
    // Oldest first, so that popping from the back takes the latest first.
    for (size_t i = played.size() > recentNotes ? played.size() - recentNotes : 0; i < played.size(); ++i)
        notes.push_back(played[i].second);
    return notes;
}

void LiveInstrument::render(int note, const std::shared_ptr<const NoteDesign>& noteDesign, long id)
{
    RenderProgress progress;
    {
        std::lock_guard<std::mutex> guard(designLock);
        if (designId.load() != id)
            return;
        activeRender = &progress;
    }
    std::unique_ptr<NoteSample> sample = makeNoteSample(*noteDesign, note, outputRate, id, {0, &progress});
    {
        std::lock_guard<std::mutex> guard(designLock);
        activeRender = nullptr;
    }
    if (sample == nullptr || designId.load() != id)
        return;
    if (installs.push(sample.get())) {
        sample.release();
        readyFor[static_cast<size_t>(note)].store(id, std::memory_order_release);
    }
}

void LiveInstrument::freeRetired()
{
    while (const NoteSample* sample = engine.takeRetired())
        delete sample;
}
