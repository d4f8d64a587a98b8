/*
 * Plays MIDI live while a worker thread renders the samples the notes need. send() queues events
 * for process(), which runs on the audio thread, feeds them to the engine and publishes which
 * notes sound or wait. A release of wake brings the worker round: it frees retired samples,
 * reports changes, renders one note and queues the result for process() to install. Each sample
 * carries the id of its design; setDesign() raises that id, which makes all earlier samples stale
 * at once. Memory is freed on the worker, not in process().
 */
#include "LiveInstrument.h"

#include "NoteSampleMaker.h"
#include "RenderProgress.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::size_t eventsPerSource = 1024;
// How long the worker waits for the audio thread to take a sample when its
// queue is full.
constexpr auto queueFullWait = std::chrono::milliseconds(5);

// A note-on with velocity 0 is a note-off in MIDI, so it must not ask for a render. The channel in
// the low four bits is ignored.
bool isNoteOn(const unsigned char* message, std::size_t size)
{
    return size >= 3 && (message[0] & 0xF0) == 0x90 && (message[2] & 0x7F) != 0;
}

}  // namespace

LiveInstrument::LiveInstrument(int rate)
    : outputRate(rate), engine(rate), design(std::make_shared<NoteDesign>())
{
    // Each queue has a single producer, so a source must not send from two threads at once.
    for (auto& queue : events)
        queue = std::make_unique<SpscQueue<Event>>(eventsPerSource);
    // Started last, when the members and queues that work() and its callers use are in place.
    worker = std::thread(&LiveInstrument::work, this);
}

// process() must no longer be running. The worker is joined before the queue and the engine are
// emptied, because until then it may still push a sample or delete a retired one.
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
        // An equal design keeps its id, so the samples already rendered stay valid.
        if (*design == newDesign)
            return;
        design = std::make_shared<const NoteDesign>(newDesign);
        // Raised under the same lock as the design is replaced, so the worker reads a matching
        // pair. Going from id 4 to 5 makes each note whose readyFor is 4 unready without touching
        // the array.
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

void LiveInstrument::setOutputGain(float gain)
{
    outputGain.store(gain, std::memory_order_relaxed);
}

void LiveInstrument::setChangeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    changeHandler = std::move(handler);
}

void LiveInstrument::send(Source source, const unsigned char* message, std::size_t size)
{
    if (size == 0 || size > 3)
        return;
    // Zeroed because process() passes on 3 bytes whatever the length: a two-byte C0 05 arrives as
    // C0 05 00.
    Event event{};
    std::copy_n(message, size, event.bytes);
    if (isNoteOn(message, size)) {
        const int note = message[1] & 0x7F;
        // Counted from 1, since 0 marks a note that was never played.
        lastPlayed[static_cast<size_t>(note)].store(plays.fetch_add(1) + 1);
        if (!isReady(note)) {
            // Marked before renderingAhead is read; the other way round, this thread and render()
            // could each miss what the other just wrote. A render of this same note is left to
            // finish, as it is the one wanted.
            struck.set(note);
            if (const int ahead = renderingAhead.load(); ahead >= 0 && ahead != note)
                interruptions.fetch_add(1);
            wake.release();
        }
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

// Controller 123 is MIDI's all notes off; silenceAll() sends 120, all sound off.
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
    // The acquire pairs with the release in handOver(). Ready means the sample has been queued,
    // not that the engine has installed it yet.
    return note >= 0 && note < VoiceEngine::noteCount &&
           readyFor[static_cast<size_t>(note)].load(std::memory_order_acquire) == designId.load();
}

void LiveInstrument::prepare(std::span<const int> notes)
{
    {
        std::lock_guard<std::mutex> guard(designLock);
        preparedNotes.assign(notes.begin(), notes.end());
    }
    wake.release();
}

// A sample made for a design this block has not heard of yet is only
// installed after the design has been taken up.
void LiveInstrument::takeNewDesign()
{
    const long id = designId.load(std::memory_order_acquire);
    if (id != engine.designId())
        engine.startDesign(id);
}

void LiveInstrument::process(float* out, int frames)
{
    takeNewDesign();
    bool installed = false;
    while (std::optional<const NoteSample*> sample = installs.pop()) {
        // Looked up again for each sample, because setDesign() may have run since the block began:
        // a sample for design 8 must not meet an engine still at 7.
        takeNewDesign();
        engine.install(*sample);
        installed = true;
    }
    engine.setReleaseSeconds(releaseSeconds.load(std::memory_order_relaxed));
    engine.setOutputGain(outputGain.load(std::memory_order_relaxed));
    // Drained after the installs, so that a note struck in this block can use a sample that came
    // with it.
    for (auto& queue : events)
        while (std::optional<Event> event = queue->pop())
            engine.handleMidi(event->bytes, 3);
    engine.render(out, frames);
    // A change wakes the worker: it renders what now waits, frees what an
    // install replaced or a voice that ended let go of, and tells the owner.
    const std::bitset<VoiceEngine::noteCount> nowSounding = engine.soundingNotes();
    const std::bitset<VoiceEngine::noteCount> nowWaiting = engine.waitingNotes();
    const bool changed = nowSounding != sounding.load() || nowWaiting != waiting.load();
    sounding.store(nowSounding);
    waiting.store(nowWaiting);
    if (changed || installed)
        wake.release();
}

// Runs on the worker, so a slow handler delays rendering. Changes between two wakes merge into one
// call, and one that has reverted by then is not reported. The handler must not call
// setChangeHandler(), which would wait for the lock held here.
void LiveInstrument::reportChange()
{
    const auto nowSounding = sounding.load();
    const auto nowWaiting = waiting.load();
    if (nowSounding == reportedSounding && nowWaiting == reportedWaiting)
        return;
    reportedSounding = nowSounding;
    reportedWaiting = nowWaiting;
    std::lock_guard<std::mutex> guard(handlerLock);
    if (changeHandler)
        changeHandler();
}

void LiveInstrument::work()
{
    // Renders wait; the sound and the window never do.
    lowerThisThreadsPriority();
    long planFor = 0;
    // The notes of one design share what the renderer computes once.
    std::shared_ptr<const NoteDesign> current;
    std::unique_ptr<NoteRenderer> renderer;
    while (!stopping.load()) {
        wake.acquire();
        freeRetired();
        reportChange();
        long id = 0;
        {
            std::lock_guard<std::mutex> guard(designLock);
            // The renderer was built from *current, so it goes before current gives up its share
            // of that design.
            if (current != design)
                renderer.reset();
            current = design;
            id = designId.load();
        }
        if (renderer == nullptr) {
            renderer = std::make_unique<NoteRenderer>(*current, outputRate);
            renderer->prepare();
        }
        if (planFor != id) {
            plan.restart();
            planFor = id;
        }
        // One note at a time, then a fresh look at what is wanted most.
        bool pressed = false;
        const int note = nextNote(id, pressed);
        if (note >= 0) {
            render(note, pressed, *renderer, id);
            // The worker wakes itself after each note, cancelled or not, and so keeps going until
            // nextNote() finds nothing left to render.
            wake.release();
        }
    }
}

int LiveInstrument::nextNote(long id, bool& pressed)
{
    std::vector<int> ahead = recentlyPlayed();
    {
        std::lock_guard<std::mutex> guard(designLock);
        ahead.insert(ahead.end(), preparedNotes.begin(), preparedNotes.end());
    }
    plan.setAhead(ahead);
    // waiting comes from the last audio block; struck adds keys pressed since, which the engine
    // has not seen yet.
    const NotePlan::Notes keys = waiting.load() | struck.load();
    const int note = plan.next(keys, readyNotes(id));
    pressed = note >= 0 && keys.test(static_cast<size_t>(note));
    if (note >= 0)
        struck.reset(note);
    return note;
}

// The notes played last, the latest first.
std::vector<int> LiveInstrument::recentlyPlayed() const
{
    std::vector<std::pair<std::uint64_t, int>> played;
    for (int note = 0; note < VoiceEngine::noteCount; ++note)
        if (const std::uint64_t when = lastPlayed[static_cast<size_t>(note)].load(); when != 0)
            played.emplace_back(when, note);
    // Sorted by play count, highest first: with note 60 played as the 7th and 64 as the 9th, 64
    // comes first.
    std::sort(played.rbegin(), played.rend());
    std::vector<int> notes;
    for (size_t i = 0; i < played.size() && i < recentNotes; ++i)
        notes.push_back(played[i].second);
    return notes;
}

NotePlan::Notes LiveInstrument::readyNotes(long id) const
{
    NotePlan::Notes ready;
    for (int note = 0; note < VoiceEngine::noteCount; ++note)
        if (readyFor[static_cast<size_t>(note)].load(std::memory_order_acquire) == id)
            ready.set(static_cast<size_t>(note));
    return ready;
}

void LiveInstrument::render(int note, bool pressed, NoteRenderer& renderer, long id)
{
    RenderProgress progress;
    if (!pressed) {
        // Said before the keys are looked at, each step in the one order of
        // sequentially consistent ones: a key struck after the look sees it
        // and interrupts; one struck before is found by the look.
        renderingAhead.store(note);
        progress.cancelWhenChanged(interruptions, interruptions.load());
        // Notes with a current sample are masked out, since a key pressed again while its note was
        // rendering leaves its mark behind.
        if ((struck.load() & ~readyNotes(id)).any()) {
            renderingAhead.store(-1);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> guard(designLock);
        // The check and the registering share one lock with setDesign(): either the new id is seen
        // here, or setDesign() finds activeRender and cancels it. Apart, a change in between would
        // let a stale render run to its end.
        if (designId.load() != id) {
            renderingAhead.store(-1);
            return;
        }
        activeRender = &progress;
    }
    std::unique_ptr<NoteSample> sample = makeNoteSample(renderer, note, id, {0, &progress});
    {
        std::lock_guard<std::mutex> guard(designLock);
        // progress is a local, so the pointer is cleared under the lock before it dies;
        // setDesign() or the destructor could otherwise cancel a dead object.
        activeRender = nullptr;
    }
    renderingAhead.store(-1);
    if (sample != nullptr)
        handOver(std::move(sample), id);
}

// Into the queue to the audio thread, waiting while it is full (the audio
// thread takes what is queued at every block), as long as the design holds.
void LiveInstrument::handOver(std::unique_ptr<NoteSample> sample, long id)
{
    // Read now, because sample is empty once released.
    const int note = sample->note;
    while (!stopping.load() && designId.load() == id) {
        if (installs.push(sample.get())) {
            // Ownership is given up only after the push succeeded. If the design changes or the
            // instrument stops while waiting, the unique_ptr deletes the sample.
            sample.release();
            readyFor[static_cast<size_t>(note)].store(id, std::memory_order_release);
            return;
        }
        freeRetired();
        std::this_thread::sleep_for(queueFullWait);
    }
}

// Called on the worker alone, both at each wake and while handOver() waits, so retired samples do
// not pile up behind a full queue.
void LiveInstrument::freeRetired()
{
    while (const NoteSample* sample = engine.takeRetired())
        delete sample;
}
