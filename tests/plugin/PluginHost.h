#pragma once

// A small LV2 host on lilv for the plugin's tests and benchmark: it loads
// the bundle from the build tree, instantiates the plugin at a given rate,
// runs it block by block with MIDI and patch events at given frames, and
// plays the worker synchronously (a request is worked on at once, its answer
// delivered after run(), as a host does while it renders offline) or, as a
// live host does, on a thread of its own whose answers come after the next
// run() once they are there. It keeps what the plugin logs and the design
// file it announces.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

// What the host offers the plugin besides a log.
struct HostFeatures {
    bool mapUrids = true;
    bool worker = true;
    bool threadedWorker = false;
};

class PluginHost {
public:
    struct Message {
        std::string type;  // "Error", "Warning", "Note", "Trace"
        std::string text;
    };

    static constexpr std::uint32_t maxBlock = 4096;

    explicit PluginHost(double rate, HostFeatures features = {});
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // One world per process: lilv keeps it, with the LV2 core vocabularies
    // loaded so that the plugin's class reads "Instrument Plugin".
    static LilvWorld* world();
    static const LilvPlugin* plugin();

    bool instantiated() const { return instance != nullptr; }
    int rate() const { return sampleRate; }

    // Events for the next block, at frames inside it.
    void noteOn(std::uint32_t frame, int key, int velocity);
    void noteOff(std::uint32_t frame, int key);
    void midi(std::uint32_t frame, std::vector<std::uint8_t> bytes);
    void setDesign(std::uint32_t frame, const std::string& path);
    void askForDesign(std::uint32_t frame);
    void setControl(const std::string& symbol, float value);
    // The lv2:freeWheeling control: the host runs faster than real time.
    void setFreewheeling(bool on) { setControl("freewheel", on ? 1.0f : 0.0f); }
    // With a threaded worker: waits until it has worked on every request
    // (with a synchronous one, it always has).
    void waitForWorker();
    // The next block's control port holds these bytes after the sequence's
    // header, whose size says `claimedSize`: as a host that breaks the atom
    // contract would fill it. Replaces the events given since the last block.
    void sendRawSequence(const std::vector<std::uint8_t>& body, std::uint32_t claimedSize);

    // Runs one block with the events given since the last and returns its
    // output; the worker's answers arrive after it, as in a host.
    std::vector<float> run(std::uint32_t frames);
    // Runs silent blocks until the plugin asks the worker for nothing more
    // (every note ahead is ready); false when it never settles.
    bool runUntilIdle(std::uint32_t block = 512, int maxBlocks = 1000);

    std::string saveState();  // as Turtle
    void restoreState(const std::string& turtle);
    void applyPreset(const LilvNode* preset);
    // The plugin's own restore, with a state that holds just these values.
    struct StateValue {
        std::string key;   // URIs
        std::string type;
        std::string bytes;
    };
    void restoreValues(const std::vector<StateValue>& values);
    void restoreEmptyState() { restoreValues({}); }

    const std::vector<Message>& messages() const { return logged; }
    // The path of the last patch:Set of the design the plugin announced.
    const std::string& announcedDesign() const { return announced; }
    void forgetAnnouncement() { announced = "(none)"; }
    LV2_URID map(const char* uri);

    // Called around the plugin's real-time calls (run, work_response), not
    // around the worker's work: for a test that watches them.
    std::function<void(bool inRealTime)> realTimeWatch;

private:
    struct Event {
        std::uint32_t frame;
        std::vector<std::uint8_t> atom;  // an LV2_Atom with its body
    };

    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data);
    static int printLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int vprintLog(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
    static void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t type);
    static const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type);

    void addObjectEvent(std::uint32_t frame, const std::vector<std::uint8_t>& object);
    void writeControlSequence();
    void readNotifySequence();
    void deliverResponses();
    std::uint32_t portIndex(const char* symbol) const;

    int sampleRate;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeatureData{};
    LV2_URID_Unmap unmapFeatureData{};
    LV2_Worker_Schedule scheduleData{};
    LV2_Log_Log logData{};
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* workerInterface = nullptr;

    std::vector<Event> pending;
    std::vector<std::uint8_t> rawSequence;  // with its header, when one is to be sent
    std::vector<std::uint64_t> controlBuffer;  // 8-byte aligned, as atoms need
    std::vector<std::uint64_t> notifyBuffer;
    std::vector<float> output;
    std::vector<float> controls;  // one per port; only control ports are read
    std::vector<std::vector<std::uint8_t>> responses;
    // The threaded worker's requests and the state it shares with run().
    std::mutex workLock;
    std::condition_variable workChanged;
    std::deque<std::vector<std::uint8_t>> requests;
    bool working = false;
    bool stopping = false;
    std::thread workerThread;
    void workOnRequests();
    int requestsThisRun = 0;
    std::vector<Message> logged;
    std::string announced;
};
