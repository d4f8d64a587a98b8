#pragma once

// One Tonalis1 instrument in an LV2 host: MIDI in, mono sound out, the
// controls a player expects, and the design it plays as a file parameter
// whose text is kept in the host's saved state.
//
// The audio side (run, workResponse) feeds the host's MIDI to the voice
// engine at each event's own frame, and asks the host's worker for the notes
// the voices need, one at a time, the struck ones first (NotePlan); a key
// struck while a note ahead renders interrupts it (RendersInFlight). The
// worker side (work, save, restore) is a DesignWorker: it loads designs,
// renders notes and frees what the voices have finished with. run() never
// allocates, never locks, never renders and never touches a file.

#include "DesignWorker.h"
#include "PluginUris.h"
#include "NotePlan.h"
#include "OutputLevel.h"
#include "RendersInFlight.h"
#include "VoiceEngine.h"
#include "WorkMessages.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <string>

class Tonalis1Plugin {
public:
    enum Port : std::uint32_t { controlPort, notifyPort, outPort, levelPort, releasePort, transposePort, freewheelPort };

    // The controls' ranges, as the plugin's description states them.
    static constexpr float minLevelDb = lowestLevelDb;
    static constexpr float maxLevelDb = highestLevelDb;
    static constexpr float minReleaseSeconds = 0.001f;
    static constexpr float maxReleaseSeconds = 5.0f;
    static constexpr float maxTranspose = 24.0f;

    // Null, with the reason in the host's log, when the host lacks urid:map
    // or work:schedule or gives no usable sample rate.
    static Tonalis1Plugin* create(double sampleRate, const LV2_Feature* const* features);
    Tonalis1Plugin(const Tonalis1Plugin&) = delete;
    Tonalis1Plugin& operator=(const Tonalis1Plugin&) = delete;

    void connect(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);

    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, std::uint32_t size,
                           const void* data);
    LV2_Worker_Status workResponse(std::uint32_t size, const void* data);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

private:
    Tonalis1Plugin(int rate, LV2_URID_Map* map, const LV2_Worker_Schedule& schedule, const LV2_Log_Logger& logger);

    // The audio side.
    void followControls();
    void beginNotify();
    void handleEvent(const LV2_Atom_Event& event, bool offline);
    // Offline, where run() may wait: a note struck before it is ready is
    // rendered here, and a design asked for is loaded here.
    void renderAtOnce(const LV2_Atom_Event& event);
    void loadAtOnce();
    // Live: a struck note waiting for its sound goes before a note being
    // rendered ahead, which is interrupted, and is asked for at once.
    void putStruckNotesFirst();
    void takeSet(const LV2_Atom_Object& set);
    void askToLoad(const char* path, std::uint32_t size);
    // The value of a patch:Set of the design, or null.
    const LV2_Atom* designValueOf(const LV2_Atom_Object& set) const;
    void announceDesign();
    void giveBackRetired();
    void askForNextNote();
    void askFor(int note);
    bool scheduleWork(std::uint32_t size, const void* message);
    // A design the engine plays from now on, found at `path` ("" for none).
    void playDesign(long designId, const char* path, std::size_t pathBytes);

    // The worker side.
    void load(const LoadRequest& request, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle);
    void render(const RenderRequest& request, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle);

    const PluginUris uris;
    LV2_Worker_Schedule schedule;
    LV2_Log_Logger logger;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame notifyFrame{};

    VoiceEngine engine;
    DesignWorker worker;
    NotePlan plan;
    RendersInFlight renders;
    ReleaseRequest toRelease;
    LoadRequest pendingLoad;
    bool loadPending = false;
    // The design's file, for the host's file chooser.
    char designPath[maxPathBytes + 1] = {};
    std::uint32_t designPathBytes = 0;
    bool announceDue = true;

    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    float* out = nullptr;
    const float* level = nullptr;
    const float* release = nullptr;
    const float* transpose = nullptr;
    const float* freewheel = nullptr;
    float levelHeard;
    float releaseHeard;
    float transposeHeard;
};
