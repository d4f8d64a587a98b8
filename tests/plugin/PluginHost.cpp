/*
 * Runs the plugin inside the test process the way an LV2 host would: lilv finds and instantiates
 * it, and each block passes events in and takes audio out. Calls that send MIDI or patch messages
 * only queue them; the next run writes them into the control port, runs the plugin, reads what it
 * announced and last hands over the worker's answers. Requests for work are done either on the
 * spot or on a thread, and both ways leave their answers in one list under one lock. State calls
 * go around the block cycle and act on the instance at once.
 */
#include "PluginHost.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char pluginUri[] = "https://tonalis.org/plugins/tonalis1";
constexpr char designUri[] = "https://tonalis.org/plugins/tonalis1#design";
// Capacity in bytes of the control and notify buffers, atom header included. The constructor
// divides it by 8, so each buffer has 8192 elements.
constexpr std::size_t sequenceBytes = 1 << 16;

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<PluginHost*>(handle)->map(uri);
}

// The slash appended to the path matters: lilv takes a bundle's URI only as a directory, ending in
// "/". The caller frees the node.
LilvNode* bundleNode(LilvWorld* world)
{
    return lilv_new_file_uri(world, nullptr, TONALIS1_LV2_BUNDLE "/");
}

}  // namespace

// One world for the whole process, built on first use and never freed, so plugin pointers taken
// from it stay valid for every host. As a function's static it is built once even if several
// threads ask first.
LilvWorld* PluginHost::world()
{
    static LilvWorld* const shared = [] {
        LilvWorld* world = lilv_world_new();
        // The LV2 core's own data names the plugin classes: without it an
        // instrument reads as a plain "Plugin".
        LilvNode* coreBundle = lilv_new_file_uri(world, nullptr, "/usr/lib/lv2/core.lv2/");
        lilv_world_load_bundle(world, coreBundle);
        lilv_node_free(coreBundle);
        LilvNode* core = lilv_new_uri(world, LV2_CORE_URI);
        lilv_world_load_resource(world, core);
        lilv_node_free(core);
        lilv_world_load_plugin_classes(world);
        LilvNode* bundle = bundleNode(world);
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        return world;
    }();
    return shared;
}

// The lookup is kept after it succeeds. If it throws, the static stays unset and the next call
// searches again.
const LilvPlugin* PluginHost::plugin()
{
    static const LilvPlugin* const found = [] {
        LilvNode* uri = lilv_new_uri(world(), pluginUri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world()), uri);
        lilv_node_free(uri);
        if (plugin == nullptr)
            throw std::runtime_error("no plugin " + std::string(pluginUri) + " in " TONALIS1_LV2_BUNDLE);
        return plugin;
    }();
    return found;
}

// Builds the feature list, instantiates, connects the ports and activates, in that order. If the
// plugin refuses to instantiate, the constructor returns early with a null instance and starts no
// thread; the destructor checks for the same null.
PluginHost::PluginHost(double rate, HostFeatures wanted)
    : sampleRate(static_cast<int>(rate)), controlBuffer(sequenceBytes / 8), notifyBuffer(sequenceBytes / 8),
      output(maxBlock)
{
    mapFeatureData = {this, mapUri};
    // Reverses map(): URID 1 is the first entry of the table. 0, which LV2 reserves for "no URID",
    // and numbers past the end give null.
    unmapFeatureData = {this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
                            auto& table = static_cast<PluginHost*>(handle)->uris;
                            return urid >= 1 && urid <= table.size() ? table[urid - 1].c_str() : nullptr;
                        }};
    scheduleData = {this, schedule};
    logData = {this, printLog, vprintLog};
    if (wanted.mapUrids) {
        featureList.push_back({LV2_URID__map, &mapFeatureData});
        featureList.push_back({LV2_URID__unmap, &unmapFeatureData});
    }
    if (wanted.worker)
        featureList.push_back({LV2_WORKER__schedule, &scheduleData});
    featureList.push_back({LV2_LOG__log, &logData});
    // Pointers are taken only once the list is complete, since adding to it could move its
    // elements. The null pushed last is how LV2 marks the end of a feature array.
    for (const LV2_Feature& feature : featureList)
        features.push_back(&feature);
    features.push_back(nullptr);

    const LilvPlugin* found = plugin();
    const std::uint32_t ports = lilv_plugin_get_num_ports(found);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(found, nullptr, nullptr, defaults.data());
    // Holds one value for every port, not just the control ports, so that a port's index is also
    // its place here.
    controls = defaults;

    instance = lilv_plugin_instantiate(found, rate, features.data());
    if (instance == nullptr)
        return;
    workerInterface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
    lilv_instance_connect_port(instance, portIndex("control"), controlBuffer.data());
    lilv_instance_connect_port(instance, portIndex("notify"), notifyBuffer.data());
    lilv_instance_connect_port(instance, portIndex("out"), output.data());
    // The plugin keeps these addresses and reads through them in each run, so controls must not be
    // resized from here on.
    for (const char* symbol : {"level", "release", "transpose", "freewheel"})
        lilv_instance_connect_port(instance, portIndex(symbol), &controls[portIndex(symbol)]);
    lilv_instance_activate(instance);
    // Started last, because the thread uses the instance and its worker interface.
    if (wanted.threadedWorker)
        workerThread = std::thread(&PluginHost::workOnRequests, this);
}

// The worker thread is joined before the instance is freed, as it may still be inside the plugin's
// work(). A request being worked on is finished; those still queued are dropped.
PluginHost::~PluginHost()
{
    if (workerThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(workLock);
            stopping = true;
        }
        workChanged.notify_all();
        workerThread.join();
    }
    if (instance == nullptr)
        return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// A URID is the URI's position in the table plus 1, so the first URI mapped gets 1 and a repeated
// one gets the number it had. Entries must never be removed or reordered, or numbers the plugin
// already holds would change meaning.
LV2_URID PluginHost::map(const char* uri)
{
    const auto found = std::find(uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return static_cast<LV2_URID>(found - uris.begin() + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

std::uint32_t PluginHost::portIndex(const char* symbol) const
{
    LilvNode* name = lilv_new_string(world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin(), name);
    lilv_node_free(name);
    if (port == nullptr)
        throw std::runtime_error(std::string("the plugin has no port ") + symbol);
    return lilv_port_get_index(plugin(), port);
}

// Stores the event as an atom header and its bare bytes: a note-on takes 8 + 3 = 11 bytes. The
// padding to 16 that a sequence needs is added when writeControlSequence() writes it out.
void PluginHost::midi(std::uint32_t frame, std::vector<std::uint8_t> bytes)
{
    LV2_Atom header{static_cast<std::uint32_t>(bytes.size()), map(LV2_MIDI__MidiEvent)};
    std::vector<std::uint8_t> atom(sizeof header);
    std::memcpy(atom.data(), &header, sizeof header);
    atom.insert(atom.end(), bytes.begin(), bytes.end());
    pending.push_back({frame, std::move(atom)});
}

void PluginHost::noteOn(std::uint32_t frame, int key, int velocity)
{
    midi(frame, {0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
}

void PluginHost::noteOff(std::uint32_t frame, int key)
{
    midi(frame, {0x80, static_cast<std::uint8_t>(key), 0});
}

// The buffer may be larger than the object forged in it, so the length is taken from the atom's
// own header: its 8 bytes plus the body size stated there.
void PluginHost::addObjectEvent(std::uint32_t frame, const std::vector<std::uint8_t>& object)
{
    const auto* atom = reinterpret_cast<const LV2_Atom*>(object.data());
    pending.push_back({frame, {object.begin(), object.begin() + static_cast<long>(sizeof(LV2_Atom) + atom->size)}});
}

// Queues a patch:Set naming the design property with the path as its value. The 256 bytes beyond
// the path leave room for the atom headers, the keys and the path's closing null.
void PluginHost::setDesign(std::uint32_t frame, const std::string& path)
{
    std::vector<std::uint8_t> buffer(path.size() + 256);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &mapFeatureData);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, map(designUri));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge, &object);
    addObjectEvent(frame, buffer);
}

// Queues a patch:Get that names no property. A patch:Set sent in answer is picked up by
// readNotifySequence().
void PluginHost::askForDesign(std::uint32_t frame)
{
    std::vector<std::uint8_t> buffer(256);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &mapFeatureData);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &object);
    addObjectEvent(frame, buffer);
}

// Heard from the next run on, since the port is connected to this very element. An unknown symbol
// throws in portIndex().
void PluginHost::setControl(const std::string& symbol, float value)
{
    controls[portIndex(symbol.c_str())] = value;
}

// Replaces the next block's input with a hand-made sequence. The claimed size goes into the header
// unchecked, so it can disagree with the body; only the real length is held to the buffer, at most
// 65536 - 8 = 65528 bytes. Events queued before this call are dropped, while those queued after it
// wait for the run that follows the raw one.
void PluginHost::sendRawSequence(const std::vector<std::uint8_t>& body, std::uint32_t claimedSize)
{
    if (sizeof(LV2_Atom) + body.size() > sequenceBytes)
        throw std::invalid_argument("a sequence longer than the host's buffer");
    const LV2_Atom header{claimedSize, map(LV2_ATOM__Sequence)};
    rawSequence.resize(sizeof header);
    std::memcpy(rawSequence.data(), &header, sizeof header);
    rawSequence.insert(rawSequence.end(), body.begin(), body.end());
    pending.clear();
}

void PluginHost::writeControlSequence()
{
    if (!rawSequence.empty()) {
        std::memcpy(controlBuffer.data(), rawSequence.data(), rawSequence.size());
        // Emptied so that the raw sequence is sent once and the next run forges its own again.
        rawSequence.clear();
        auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
        // The notify port must be reset on this path too, or the plugin would find the last
        // block's output there in place of the free space.
        notify->atom.type = map(LV2_ATOM__Chunk);
        notify->atom.size = sequenceBytes - sizeof(LV2_Atom);
        return;
    }
    // Events must lie in frame order, yet may be queued in any order. The sort is stable because
    // messages at one frame depend on their sequence: controllers 101 and 100 choose the parameter
    // that 6 then sets.
    std::stable_sort(pending.begin(), pending.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &mapFeatureData);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(controlBuffer.data()), sequenceBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const Event& event : pending) {
        lv2_atom_forge_frame_time(&forge, event.frame);
        lv2_atom_forge_write(&forge, event.atom.data(), static_cast<std::uint32_t>(event.atom.size()));
    }
    lv2_atom_forge_pop(&forge, &sequence);
    pending.clear();

    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
    // An LV2 output atom port is handed over as a Chunk whose size is the room after the header,
    // here 65528 bytes. The type also serves readNotifySequence(), which takes a buffer that is
    // still a Chunk as one the plugin wrote nothing to.
    notify->atom.type = map(LV2_ATOM__Chunk);
    notify->atom.size = sequenceBytes - sizeof(LV2_Atom);
}

// Keeps the path of the last patch:Set for the design property in the block; other events are
// passed over and leave the earlier announcement standing. The path is read as a null-terminated
// string.
void PluginHost::readNotifySequence()
{
    const auto* notify = reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer.data());
    if (notify->atom.type != map(LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH (notify, event) {
        if (event->body.type != map(LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != map(LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, map(LV2_PATCH__property), &property, map(LV2_PATCH__value), &value, 0);
        if (property != nullptr && property->type == map(LV2_ATOM__URID) &&
            reinterpret_cast<const LV2_Atom_URID*>(property)->body == map(designUri) && value != nullptr &&
            value->type == map(LV2_ATOM__Path))
            announced = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    }
}

// Answers are delivered after the audio is made, so even work done on the spot can change the
// sound from the next block at the earliest. The watch covers the plugin's run but not the host's
// own work around it. A block that is too long throws before anything is written, so queued events
// are kept.
std::vector<float> PluginHost::run(std::uint32_t frames)
{
    if (frames > maxBlock)
        throw std::invalid_argument("a block longer than the host's buffers");
    writeControlSequence();
    requestsThisRun = 0;
    if (realTimeWatch)
        realTimeWatch(true);
    lilv_instance_run(instance, frames);
    if (realTimeWatch)
        realTimeWatch(false);
    readNotifySequence();
    deliverResponses();
    return {output.begin(), output.begin() + frames};
}

// Idle means that a block asked for no work and no answer is left to deliver. A block that sends
// one request is therefore followed by at least one more. The audio of these blocks is thrown
// away, and false means that maxBlocks went by without such a block.
bool PluginHost::runUntilIdle(std::uint32_t block, int maxBlocks)
{
    for (int i = 0; i < maxBlocks; ++i) {
        run(block);
        // Without this wait a request still being worked on would leave the answer list empty and
        // could pass for idle.
        if (workerThread.joinable())
            waitForWorker();
        std::lock_guard<std::mutex> guard(workLock);
        if (requestsThisRun == 0 && responses.empty())
            return true;
    }
    return false;
}

void PluginHost::deliverResponses()
{
    std::vector<std::vector<std::uint8_t>> delivered;
    {
        std::lock_guard<std::mutex> guard(workLock);
        // The answers are swapped out so the lock is free while the plugin handles them. If
        // work_response() schedules more work and it is done on the spot, respond() takes this
        // lock again; that new answer then waits for the next run.
        delivered.swap(responses);
    }
    for (const auto& response : delivered) {
        if (realTimeWatch)
            realTimeWatch(true);
        workerInterface->work_response(lilv_instance_get_handle(instance), static_cast<std::uint32_t>(response.size()),
                                       response.data());
        if (realTimeWatch)
            realTimeWatch(false);
    }
    // Optional in the LV2 worker interface, and called after every run, with or without answers.
    if (workerInterface->end_run != nullptr)
        workerInterface->end_run(lilv_instance_get_handle(instance));
}

// The plugin calls this to ask for work. With a worker thread the message is copied and queued;
// without one, work() runs to its end inside this call. Either way the answer waits for
// deliverResponses() and never reaches the plugin from here.
LV2_Worker_Status PluginHost::schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data)
{
    auto* host = static_cast<PluginHost*>(handle);
    ++host->requestsThisRun;
    if (host->workerThread.joinable()) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        {
            std::lock_guard<std::mutex> guard(host->workLock);
            host->requests.emplace_back(bytes, bytes + size);
        }
        host->workChanged.notify_all();
        return LV2_WORKER_SUCCESS;
    }
    // work() is not bound to real-time rules, though here it runs within the plugin's run(). The
    // watch is off while it lasts and on again before control returns to the plugin.
    if (host->realTimeWatch)
        host->realTimeWatch(false);
    {
        // The host's copy of the message, as a real host's queue makes one.
        const std::vector<std::uint8_t> message(static_cast<const std::uint8_t*>(data),
                                                static_cast<const std::uint8_t*>(data) + size);
        host->workerInterface->work(lilv_instance_get_handle(host->instance), respond, host, size, message.data());
    }
    if (host->realTimeWatch)
        host->realTimeWatch(true);
    return LV2_WORKER_SUCCESS;
}

// Reached from the worker thread or, when work is done on the spot, from the thread that called
// run(), hence the lock. The data is copied because it need not outlive the call.
LV2_Worker_Status PluginHost::respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
{
    auto* host = static_cast<PluginHost*>(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(host->workLock);
    host->responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void PluginHost::workOnRequests()
{
    std::unique_lock<std::mutex> guard(workLock);
    for (;;) {
        workChanged.wait(guard, [this] { return stopping || !requests.empty(); });
        if (stopping)
            return;
        const std::vector<std::uint8_t> request = std::move(requests.front());
        requests.pop_front();
        // Set while the lock is still held. Otherwise waitForWorker() could see an empty queue and
        // return with this request not yet done.
        working = true;
        // work() runs unlocked so that schedule() can queue more meanwhile, and because respond()
        // takes the same lock and would otherwise deadlock.
        guard.unlock();
        workerInterface->work(lilv_instance_get_handle(instance), respond, this,
                              static_cast<std::uint32_t>(request.size()), request.data());
        guard.lock();
        working = false;
        workChanged.notify_all();
    }
}

// On return the answers lie in the list but the plugin has not had them; the next run() delivers
// them.
void PluginHost::waitForWorker()
{
    std::unique_lock<std::mutex> guard(workLock);
    workChanged.wait(guard, [this] { return requests.empty() && !working; });
}

int PluginHost::printLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vprintLog(handle, type, format, args);
    va_end(args);
    return written;
}

int PluginHost::vprintLog(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
{
    auto* host = static_cast<PluginHost*>(handle);
    char text[8192];
    // Text beyond 8191 characters is cut off, while the returned count is, as vsnprintf defines
    // it, that of the whole message.
    const int written = std::vsnprintf(text, sizeof text, format, args);
    std::string kind = type >= 1 && type <= host->uris.size() ? host->uris[type - 1] : "";
    // Keeps what follows the "#", so a type URI ending in "log#Error" is logged as "Error".
    // Without a "#", find() gives npos, npos + 1 wraps to 0 and the whole string stays.
    kind = kind.substr(kind.find('#') + 1);
    host->logged.push_back({kind, text});
    return written;
}

// lilv calls this for port values in a state being restored. A value that is not the size of a
// float is ignored; its type is not looked at.
void PluginHost::setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t)
{
    auto* host = static_cast<PluginHost*>(user);
    if (size == sizeof(float))
        std::memcpy(&host->controls[host->portIndex(symbol)], value, sizeof(float));
}

// Hands out a pointer into controls, which the host goes on owning.
const void* PluginHost::portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type)
{
    auto* host = static_cast<PluginHost*>(user);
    *size = sizeof(float);
    *type = host->map(LV2_ATOM__Float);
    return &host->controls[host->portIndex(symbol)];
}

// Returns the state as Turtle text, with the control values supplied by portValue(), or an empty
// string if lilv could not write it. The text from lilv is copied before it is freed.
std::string PluginHost::saveState()
{
    LilvState* state = lilv_state_new_from_instance(plugin(), instance, &mapFeatureData, nullptr, nullptr, nullptr,
                                                    nullptr, portValue, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    char* text = lilv_state_to_string(world(), &mapFeatureData, &unmapFeatureData, state,
                                      "urn:tonalis1:saved-state", nullptr);
    std::string turtle = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return turtle;
}

// Restores both the plugin's own properties and, through setPortValue(), the control ports. Text
// that does not parse throws and leaves the instance as it was.
void PluginHost::restoreState(const std::string& turtle)
{
    LilvState* state = lilv_state_new_from_string(world(), &mapFeatureData, turtle.c_str());
    if (state == nullptr)
        throw std::runtime_error("the saved state does not read back");
    lilv_state_restore(state, instance, setPortValue, this, 0, features.data());
    lilv_state_free(state);
}

void PluginHost::applyPreset(const LilvNode* preset)
{
    // Loading a bundle reads only its manifest; the preset's own data has to be loaded before a
    // state can be made from it.
    lilv_world_load_resource(world(), preset);
    LilvState* state = lilv_state_new_from_world(world(), &mapFeatureData, preset);
    if (state == nullptr)
        throw std::runtime_error(std::string("no preset ") + lilv_node_as_uri(preset));
    lilv_state_restore(state, instance, setPortValue, this, 0, features.data());
    lilv_state_free(state);
}

// Calls the plugin's restore() directly, without lilv, so a test can supply any key, type and
// bytes, however large. The control ports are not touched.
void PluginHost::restoreValues(const std::vector<StateValue>& values)
{
    struct Lookup {
        PluginHost* host;
        const std::vector<StateValue>* values;
    } lookup{this, &values};
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                       std::uint32_t* flags) -> const void* {
        const auto* lookup = static_cast<const Lookup*>(handle);
        // The first entry with the key wins, and a key that is absent gives null. The size is the
        // exact byte count given, with no closing null counted for strings.
        for (const StateValue& value : *lookup->values)
            if (lookup->host->map(value.key.c_str()) == key) {
                *size = value.bytes.size();
                *type = lookup->host->map(value.type.c_str());
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return value.bytes.data();
            }
        return nullptr;
    };
    state->restore(lilv_instance_get_handle(instance), retrieve, &lookup, 0, features.data());
}
