/*
 * Joins the host's calls to a voice engine on the audio thread and a design worker away from it.
 * run() applies the controls, plays the block in pieces between events, then queues loads,
 * releases and the next render. These requests travel as plain byte messages to work(), and
 * replies come back through workResponse(), which hands samples to the engine or changes the
 * design. When the host runs offline, struck notes and loads are handled inside run() instead.
 * Render requests carry the engine's design number, so playDesign() has to follow each change of
 * the worker's design.
 */
#include "Tonalis1Plugin.h"

#include "AtomWalk.h"
#include "Patch.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace {

// Rates a host can run at; outside them the instrument refuses to start.
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;

// The notes rendered ahead of their first press: the piano's range, from
// middle C outwards, so that the notes most played are ready first. Notes
// outside it are rendered when struck, which keeps the memory at 88 seconds
// of sound per design.
constexpr int middleC = 60;
constexpr int lowestAhead = 21;
constexpr int highestAhead = 108;

constexpr float defaultLevelDb = 0.0f;
constexpr float defaultTranspose = 0.0f;
// Both saved values are character strings, with no pointers or byte order in them, so the host may
// copy them as they are and take them to another machine.
constexpr std::uint32_t stateFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

// A host's feature list ends with a null pointer and may itself be null; either way a feature that
// is not there gives null. The cast is unchecked, so Feature has to be the type that the URI
// stands for.
template <class Feature>
const Feature* featureOf(const LV2_Feature* const* features, const char* uri)
{
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0)
            return static_cast<const Feature*>((*features)->data);
    return nullptr;
}

// A control's value held to its range; a value that is not a number is the default.
float heldTo(float value, float lowest, float highest, float fallback)
{
    // Infinity gives the fallback too, not the nearer end of the range, since only finite values
    // reach the clamp.
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : fallback;
}

// Frees a path the host's state features returned.
void freePath(const LV2_Feature* const* features, char* path)
{
    // The host may have its own allocator, so its free function goes first; without that feature
    // the path is ordinary malloc memory.
    if (const auto* free = featureOf<LV2_State_Free_Path>(features, LV2_STATE__freePath))
        free->free_path(free->handle, path);
    else
        std::free(path);
}

}  // namespace

// The logger is set up before the checks so that each refusal can be reported; without a log
// feature it writes to stderr. Exceptions end here, because the caller is C code and can take no
// more than a null result.
Tonalis1Plugin* Tonalis1Plugin::create(double sampleRate, const LV2_Feature* const* features)
{
    auto* map = const_cast<LV2_URID_Map*>(featureOf<LV2_URID_Map>(features, LV2_URID__map));
    const auto* schedule = featureOf<LV2_Worker_Schedule>(features, LV2_WORKER__schedule);
    LV2_Log_Logger logger{};
    lv2_log_logger_init(&logger, map, const_cast<LV2_Log_Log*>(featureOf<LV2_Log_Log>(features, LV2_LOG__log)));
    if (map == nullptr) {
        lv2_log_error(&logger, "Tonalis1 needs a host that maps URIDs (urid:map)\n");
        return nullptr;
    }
    if (schedule == nullptr) {
        lv2_log_error(&logger, "Tonalis1 needs a host with a worker (work:schedule)\n");
        return nullptr;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(sampleRate >= lowestRate && sampleRate <= highestRate)) {
        lv2_log_error(&logger, "Tonalis1 cannot play at %g Hz: it plays at %g to %g Hz\n", sampleRate, lowestRate,
                      highestRate);
        return nullptr;
    }
    try {
        return new Tonalis1Plugin(static_cast<int>(std::lround(sampleRate)), map, *schedule, logger);
    } catch (const std::exception& error) {
        lv2_log_error(&logger, "Tonalis1 could not start: %s\n", error.what());
        return nullptr;
    }
}

// NaN equals nothing, so the first followControls() applies each connected control whatever its
// value. The engine takes over the worker's design number here, so that the first render requests
// already name the design the worker holds.
Tonalis1Plugin::Tonalis1Plugin(int rate, LV2_URID_Map* map, const LV2_Worker_Schedule& schedule,
                               const LV2_Log_Logger& logger)
    : uris(*map), schedule(schedule), logger(logger), engine(rate), worker(rate),
      levelHeard(std::numeric_limits<float>::quiet_NaN()), releaseHeard(levelHeard), transposeHeard(levelHeard)
{
    lv2_atom_forge_init(&forge, map);
    engine.startDesign(worker.designId());
    plan.setAheadOutwards(middleC, lowestAhead, highestAhead);
}

// Stores the pointers without reading them, since a host may connect a port before its data is
// valid and may move it between runs. A port can stay null, so each use tests for that.
void Tonalis1Plugin::connect(std::uint32_t port, void* data)
{
    switch (port) {
    case controlPort: control = static_cast<const LV2_Atom_Sequence*>(data); break;
    case notifyPort: notify = static_cast<LV2_Atom_Sequence*>(data); break;
    case outPort: out = static_cast<float*>(data); break;
    case levelPort: level = static_cast<const float*>(data); break;
    case releasePort: release = static_cast<const float*>(data); break;
    case transposePort: transpose = static_cast<const float*>(data); break;
    case freewheelPort: freewheel = static_cast<const float*>(data); break;
    default: break;
    }
}

// A host that stops and starts the plugin hears the notes of before fade out
// within 5 ms; a worker's answer lost while it was stopped does not hold up
// the next render.
void Tonalis1Plugin::activate()
{
    engine.setSustain(false);
    engine.silenceAll();
    renders.forgetAll();
    announceDue = true;
}

// The block is played before work is queued, so the later steps see the keys struck in it. A
// pending load goes to the queue ahead of the next ordinary render, and the notify sequence is
// closed after announceDesign() has had its chance to add to it.
void Tonalis1Plugin::run(std::uint32_t frames)
{
    followControls();
    beginNotify();
    if (out == nullptr)  // no host runs a plugin whose output it has not connected
        return;
    const bool offline = freewheel != nullptr && *freewheel > 0.5f;
    std::uint32_t done = 0;
    if (control != nullptr) {
        // The clamp keeps time from running backwards: with 64 frames done in a block of 256, an
        // event stamped 10 is taken at 64 and one stamped 300 at 256, so no piece has a negative
        // length.
        forEachEvent(*control, [&](const LV2_Atom_Event& event) {
            // Each event at its own frame: the block is played up to it first.
            const auto at = static_cast<std::uint32_t>(std::clamp<std::int64_t>(event.time.frames, done, frames));
            engine.render(out + done, static_cast<int>(at - done));
            done = at;
            handleEvent(event, offline);
        });
    }
    engine.render(out + done, static_cast<int>(frames - done));
    if (!offline)
        putStruckNotesFirst();
    // When the host's queue is full, pendingLoad keeps its content and the same load is tried
    // again in the next block.
    if (loadPending && scheduleWork(bytesOf(pendingLoad), &pendingLoad))
        loadPending = false;
    if (announceDue)
        announceDesign();
    if (notify != nullptr)
        lv2_atom_forge_pop(&forge, &notifyFrame);
    giveBackRetired();
    askForNextNote();
}

// The engine is told of a control only when its value changes. The test is !(a == b) because it
// also holds for NaN: in the first block, and in each block where the host sends NaN, which merely
// sets the default again.
void Tonalis1Plugin::followControls()
{
    if (level != nullptr && !(*level == levelHeard)) {
        levelHeard = *level;
        engine.setOutputGain(gainOfDecibels(heldTo(levelHeard, minLevelDb, maxLevelDb, defaultLevelDb)));
    }
    if (release != nullptr && !(*release == releaseHeard)) {
        releaseHeard = *release;
        engine.setReleaseSeconds(heldTo(releaseHeard, minReleaseSeconds, maxReleaseSeconds,
                                        static_cast<float>(VoiceEngine::defaultReleaseSeconds)));
    }
    if (transpose != nullptr && !(*transpose == transposeHeard)) {
        transposeHeard = *transpose;
        // Held to the range first, then rounded to a whole number: 2.6 becomes 3.
        engine.setTransposition(
            static_cast<int>(std::lround(heldTo(transposeHeard, -maxTranspose, maxTranspose, defaultTranspose))));
    }
}

void Tonalis1Plugin::beginNotify()
{
    if (notify == nullptr)
        return;
    // The host says in the port how much room it has given.
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(notify), notify->atom.size);
    // Opened even when there is nothing to announce, so that the host finds an empty sequence and
    // not what the buffer held before.
    lv2_atom_forge_sequence_head(&forge, &notifyFrame, 0);
}

void Tonalis1Plugin::handleEvent(const LV2_Atom_Event& event, bool offline)
{
    if (event.body.type == uris.midiEvent) {
        // The sample has to be in the engine before it handles the key, so that the note can start
        // with its sound.
        if (offline)
            renderAtOnce(event);
        engine.handleMidi(static_cast<const unsigned char*>(LV2_ATOM_BODY_CONST(&event.body)), event.body.size);
        return;
    }
    // Blank and Resource are older forms of an object that hosts may still send. The body is
    // checked before the cast below, because otype lies beyond the plain atom header.
    if ((event.body.type != uris.atomObject && event.body.type != uris.atomBlank &&
         event.body.type != uris.atomResource) ||
        !holdsObject(event.body))
        return;
    const auto& object = reinterpret_cast<const LV2_Atom_Object&>(event.body);
    if (object.body.otype == uris.patchSet)
        takeSet(object);
    else if (object.body.otype == uris.patchGet)
        announceDue = true;
    // Loaded before the next event is looked at, so that keys struck later in the same block play
    // the new design.
    if (offline && loadPending)
        loadAtOnce();
}

// Offline, a block may take as long as it needs, so the note is rendered here and not left waiting
// for the worker.
void Tonalis1Plugin::renderAtOnce(const LV2_Atom_Event& event)
{
    const auto* bytes = static_cast<const unsigned char*>(LV2_ATOM_BODY_CONST(&event.body));
    // Only a complete note-on goes further. The mask drops the channel, so 0x93 passes like 0x90,
    // and a velocity of 0 means note-off in MIDI.
    if (event.body.size < 3 || (bytes[0] & 0xF0) != 0x90 || bytes[2] == 0)
        return;
    const int note = engine.noteOfKey(bytes[1] & 0x7F);
    if (note < 0 || engine.hasSample(note))
        return;
    try {
        // The interruption count is read at this moment, so interruptions made earlier do not stop
        // this render.
        engine.install(worker.render(note, engine.designId(), worker.interruptions()));
    } catch (const std::exception& error) {
        lv2_log_error(&logger, "Tonalis1 could not make note %d: %s\n", note, error.what());
    }
}

// Uses the worker's own load() with a respond function that calls workResponse() directly, so on
// success playDesign() has run by the time this returns. The lambda captures nothing, as it must
// to become a C function pointer; the plugin travels as the handle. The pending mark is cleared
// first, so a file that fails is not tried again in each block.
void Tonalis1Plugin::loadAtOnce()
{
    loadPending = false;
    LV2_Worker_Respond_Function keep = [](LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
        static_cast<Tonalis1Plugin*>(handle)->workResponse(size, data);
        return LV2_WORKER_SUCCESS;
    };
    load(pendingLoad, keep, this);
}

void Tonalis1Plugin::putStruckNotesFirst()
{
    const std::bitset<VoiceEngine::noteCount> waiting = engine.waitingNotes();
    if (!renders.busy() || waiting.none())
        return;
    // The plan gives a struck note first; the one being rendered is still asked for.
    const int struck = plan.next(waiting, engine.readyNotes());
    if (!renders.mayGiveWay(struck, waiting))
        return;
    // The order matters. With the count at 4, the render under way carries 4; interrupt() makes it
    // 5 and the new request carries 5, so the old render gives up and the new one goes on. The
    // flag is set before askFor(), which clears it for the new render. If the queue is full, it
    // stays set and prevents a second interruption.
    worker.interrupt();
    renders.interrupted();
    askFor(struck);
}

void Tonalis1Plugin::takeSet(const LV2_Atom_Object& set)
{
    const LV2_Atom* value = designValueOf(set);
    // A set of another property, or a value that is not a path, ends here without disturbing the
    // renders.
    if (value == nullptr || value->type != uris.atomPath)
        return;
    // A design to load: renders of the old one give way to it at once.
    worker.interrupt();
    askToLoad(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)), value->size);
}

// The property and the value may come in either order, so both are gathered from the whole object
// before the answer is given. A value without the design's property gives null, and when a key is
// repeated the last one counts.
const LV2_Atom* Tonalis1Plugin::designValueOf(const LV2_Atom_Object& set) const
{
    bool ofDesign = false;
    const LV2_Atom* value = nullptr;
    forEachProperty(set, [&](std::uint32_t key, const LV2_Atom& atom) {
        if (key == uris.patchProperty)
            ofDesign = atom.type == uris.atomUrid && atom.size >= sizeof(LV2_URID) &&
                       reinterpret_cast<const LV2_Atom_URID&>(atom).body == uris.design;
        else if (key == uris.patchValue)
            value = &atom;
    });
    return ofDesign ? value : nullptr;
}

// A later path replaces one still waiting for room in the host's queue.
void Tonalis1Plugin::askToLoad(const char* path, std::uint32_t size)
{
    // The length is bounded by the atom's size in case the text has no terminator. A path that is
    // too long is cut and marked, not dropped, so that load() can report it by its beginning, away
    // from the audio thread when live.
    const std::uint32_t bytes = static_cast<std::uint32_t>(strnlen(path, size));
    pendingLoad.tooLong = bytes > maxPathBytes;
    pendingLoad.pathBytes = std::min(bytes, maxPathBytes);
    std::memcpy(pendingLoad.path, path, pendingLoad.pathBytes);
    pendingLoad.path[pendingLoad.pathBytes] = '\0';
    loadPending = true;
}

// patch:Set of the design's file ("" when the design came from no file), so
// that the host's file chooser shows what plays.
void Tonalis1Plugin::announceDesign()
{
    if (notify == nullptr)
        return;
    LV2_Atom_Forge_Frame frame;
    // Each forge call gives 0 when the port has no room left, and the chain stops there. The
    // announcement then stays due, and a later block tries again.
    const bool written = lv2_atom_forge_frame_time(&forge, 0) &&
                         lv2_atom_forge_object(&forge, &frame, 0, uris.patchSet) &&
                         lv2_atom_forge_key(&forge, uris.patchProperty) && lv2_atom_forge_urid(&forge, uris.design) &&
                         lv2_atom_forge_key(&forge, uris.patchValue) &&
                         lv2_atom_forge_path(&forge, designPath, designPathBytes);
    if (written)
        lv2_atom_forge_pop(&forge, &frame);
    announceDue = !written;
}

// Sends retired samples back in batches. With three more than the capacity, the first pass sends a
// full request and the second sends three. When the host's queue is full, the batch stays in
// toRelease and the next block tops it up before trying again, so a sample taken from the engine
// is held until a request carries it.
void Tonalis1Plugin::giveBackRetired()
{
    for (;;) {
        while (toRelease.count < ReleaseRequest::capacity) {
            const NoteSample* sample = engine.takeRetired();
            if (sample == nullptr)
                break;
            toRelease.samples[toRelease.count++] = sample;
        }
        if (toRelease.count == 0 || !scheduleWork(sizeof toRelease, &toRelease))
            return;
        const bool more = toRelease.count == ReleaseRequest::capacity;
        toRelease.count = 0;
        if (!more)
            return;
    }
}

// Asking for one note at a time keeps the choice late: it is made from the keys waiting now, not
// from a long queue. The plan's -1, for nothing left to ask, is dropped by askFor().
void Tonalis1Plugin::askForNextNote()
{
    if (!renders.busy())
        askFor(plan.next(engine.waitingNotes(), engine.readyNotes()));
}

// After any interruption made so far, which it is not to heed.
void Tonalis1Plugin::askFor(int note)
{
    if (note < 0)
        return;
    const RenderRequest request{Request::render, note, engine.designId(), worker.interruptions()};
    // Noted only once the host has taken the request. After a refusal the note still counts as not
    // asked for, so the next block can choose it again.
    if (scheduleWork(sizeof request, &request)) {
        renders.askedFor(note);
        plan.asked(note);
    }
}

bool Tonalis1Plugin::scheduleWork(std::uint32_t size, const void* message)
{
    return schedule.schedule_work(schedule.handle, size, message) == LV2_WORKER_SUCCESS;
}

// Runs on the audio thread, so it just copies the reply and hands it over. The copies are made
// with memcpy because the host's buffer need not be aligned for these types.
LV2_Worker_Status Tonalis1Plugin::workResponse(std::uint32_t size, const void* data)
{
    if (size < sizeof(Reply))
        return LV2_WORKER_ERR_UNKNOWN;
    Reply kind{};
    std::memcpy(&kind, data, sizeof kind);
    if (kind == Reply::rendered && size == sizeof(RenderedReply)) {
        RenderedReply reply;
        std::memcpy(&reply, data, sizeof reply);
        renders.answered();
        // A failed render is not forgotten, since the plan would ask for it again and again and
        // the same error could be logged each time.
        if (reply.sample == nullptr && !reply.failed)
            plan.forget(reply.note);  // interrupted: asked for again when its turn comes
        engine.install(reply.sample);  // one of an older design goes straight back
    } else if (kind == Reply::loaded && size <= sizeof(LoadedReply)) {
        LoadedReply reply;
        // This reply may be shorter than its struct, so just the bytes that came are copied.
        std::memcpy(&reply, data, size);
        playDesign(reply.designId, reply.path, std::min(reply.pathBytes, maxPathBytes));
    }
    return LV2_WORKER_SUCCESS;
}

// Serves both a loaded reply and restore(). The engine's new number and the emptied plan belong
// together: later requests name the new design, and notes asked of the old one have to be asked
// for again. A path too long for the buffer, which absolute_path() can produce in restore(), is
// announced as empty, since a cut path could name another file.
void Tonalis1Plugin::playDesign(long designId, const char* path, std::size_t pathBytes)
{
    engine.startDesign(designId);
    plan.restart();
    designPathBytes = pathBytes <= maxPathBytes ? static_cast<std::uint32_t>(pathBytes) : 0;
    std::memcpy(designPath, path, designPathBytes);
    designPath[designPathBytes] = '\0';
    announceDue = true;
}

// Runs on the host's worker. Render and release messages must have exactly their struct's size,
// while a load may be shorter. Anything else is refused before its content is used.
LV2_Worker_Status Tonalis1Plugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                       std::uint32_t size, const void* data)
{
    if (size < sizeof(Request))
        return LV2_WORKER_ERR_UNKNOWN;
    Request kind{};
    std::memcpy(&kind, data, sizeof kind);
    if (kind == Request::load && size <= sizeof(LoadRequest)) {
        LoadRequest request;
        std::memcpy(&request, data, size);
        load(request, respond, handle);
    } else if (kind == Request::render && size == sizeof(RenderRequest)) {
        RenderRequest request;
        std::memcpy(&request, data, size);
        render(request, respond, handle);
    } else if (kind == Request::release && size == sizeof(ReleaseRequest)) {
        ReleaseRequest request;
        std::memcpy(&request, data, size);
        // The count comes out of a message, so it is held to the array's capacity before it is
        // used as a bound.
        for (int i = 0; i < std::min(request.count, ReleaseRequest::capacity); ++i)
            worker.release(request.samples[i]);
    } else {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    return LV2_WORKER_SUCCESS;
}

// Called by work() and, offline, by loadAtOnce(). The reply takes the path back with the design's
// number, so that the audio thread can announce the file without asking the worker for it.
void Tonalis1Plugin::load(const LoadRequest& request, LV2_Worker_Respond_Function respond,
                          LV2_Worker_Respond_Handle handle)
{
    if (request.tooLong) {
        lv2_log_error(&logger, "Tonalis1 did not load \"%s...\": a path longer than %u bytes is not taken. "
                               "It plays on with %s.\n",
                      request.path, static_cast<unsigned>(maxPathBytes), worker.name().c_str());
        return;
    }
    try {
        LoadedReply reply;
        reply.designId = worker.load(request.path);
        reply.pathBytes = static_cast<std::uint32_t>(strnlen(request.path, maxPathBytes));
        std::memcpy(reply.path, request.path, reply.pathBytes);
        if (respond(handle, bytesOf(reply), &reply) != LV2_WORKER_SUCCESS)
            lv2_log_error(&logger, "Tonalis1 loaded \"%s\" but the host's queue was full: it is heard from "
                                   "the next design on\n", request.path);
    } catch (const std::exception& error) {
        lv2_log_error(&logger, "Tonalis1 did not load a design: %s. It plays on with %s.\n", error.what(),
                      worker.name().c_str());
    }
}

// An interrupted or failed render is answered too, because workResponse() counts the answers to
// know when the next note may be asked for. The sample is null in both cases, and the failed flag
// tells them apart.
void Tonalis1Plugin::render(const RenderRequest& request, LV2_Worker_Respond_Function respond,
                            LV2_Worker_Respond_Handle handle)
{
    RenderedReply reply;
    reply.note = request.note;
    try {
        reply.sample = worker.render(request.note, request.designId, request.interruptions);
    } catch (const std::exception& error) {
        reply.failed = true;
        lv2_log_error(&logger, "Tonalis1 could not make note %d: %s\n", request.note, error.what());
    }
    // The engine never hears of a sample whose reply did not get through, so it is given back
    // here; otherwise the worker would hold it until its own end.
    if (respond(handle, sizeof reply, &reply) != LV2_WORKER_SUCCESS && reply.sample != nullptr)
        worker.release(reply.sample);
}

LV2_State_Status Tonalis1Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                      const LV2_Feature* const* features)
{
    try {
        // A copy taken in one go, so text and path belong to the same design even if the worker
        // changes it while the host stores them.
        const DesignWorker::Saved saved = worker.saved();
        // The text itself, so that the song sounds the same after the file has moved, changed or gone.
        LV2_State_Status status = store(handle, uris.designText, saved.text.c_str(), saved.text.size() + 1,
                                        uris.atomString, stateFlags);
        if (status != LV2_STATE_SUCCESS || saved.path.empty())
            return status;
        // With this feature the host can swap the path for one that still works when the session
        // is moved; without it, or when it gives null, the path is stored as it is.
        const auto* mapPath = featureOf<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
        char* abstract = mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, saved.path.c_str()) : nullptr;
        const char* stored = abstract != nullptr ? abstract : saved.path.c_str();
        status = store(handle, uris.design, stored, std::strlen(stored) + 1, uris.atomPath, stateFlags);
        // Freed only after the store call, since `stored` points into the same memory.
        if (abstract != nullptr)
            freePath(features, abstract);
        return status;
    } catch (const std::exception& error) {
        lv2_log_error(&logger, "Tonalis1 could not save its design: %s\n", error.what());
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// Takes the saved text if there is one, otherwise the saved path, otherwise the Create design. A
// value of an unexpected type counts as absent.
LV2_State_Status Tonalis1Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                         const LV2_Feature* const* features)
{
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::string text;
    bool hasText = false;
    if (const void* value = retrieve(handle, uris.designText, &size, &type, &flags);
        value != nullptr && type == uris.atomString) {
        // A design file may hold at most this much; saved, it is no different.
        if (size > maxPatchFileBytes + 1) {
            lv2_log_error(&logger, "Tonalis1 did not restore the saved design: it takes %zu MiB, more than the %ju "
                                   "MiB a design may. It plays on with %s.\n",
                          size >> 20, maxPatchFileBytes >> 20, worker.name().c_str());
            return LV2_STATE_ERR_UNKNOWN;
        }
        // save() counts the terminator in the size, and strnlen leaves it out again; it also stays
        // within the value if there is none.
        text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        hasText = true;
    }
    std::string path;
    if (const void* value = retrieve(handle, uris.design, &size, &type, &flags);
        value != nullptr && type == uris.atomPath && size > maxPathBytes + 1) {
        // Kept only for the host's file chooser and messages: a path no file
        // system takes is left out, the design itself still restored.
        lv2_log_warning(&logger, "Tonalis1 left out the saved design's path: it is longer than %u bytes\n",
                        static_cast<unsigned>(maxPathBytes));
    } else if (value != nullptr && type == uris.atomPath) {
        // Undoes the mapping of save(): the host turns its stored form back into a path that can
        // be opened here, or the stored form is used unchanged.
        const std::string abstract(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        const auto* mapPath = featureOf<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
        char* absolute = mapPath != nullptr ? mapPath->absolute_path(mapPath->handle, abstract.c_str()) : nullptr;
        path = absolute != nullptr ? absolute : abstract;
        if (absolute != nullptr)
            freePath(features, absolute);
    }
    try {
        // A state without a design (a host resetting the plugin) brings back the Create design.
        const long designId = hasText ? worker.adopt(text, path) : !path.empty() ? worker.load(path) : worker.reset();
        playDesign(designId, path.c_str(), path.size());
        // playDesign() has just emptied the plan, so the notes whose answers are no longer awaited
        // can be asked for again, now of the new design.
        renders.forgetAll();
        return LV2_STATE_SUCCESS;
    } catch (const std::exception& error) {
        lv2_log_error(&logger, "Tonalis1 could not restore its design: %s. It plays on with %s.\n", error.what(),
                      worker.name().c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
}
