// Fuzz target for the plugin's run(): whatever bytes a host puts in the
// control port, in a buffer exactly as long as the sequence says, run()
// reads nothing outside them, and the output port holds only final samples
// within full scale, whatever it held before. The first two bytes choose
// the block's length; the rest is the sequence's body (its unit and padding,
// then events). Built with libFuzzer by `make fuzz`; the ordinary test run
// replays the kept inputs through it.

#include "PluginUris.h"
#include "Tonalis1Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A host in a few lines: URIDs in a fixed order (so that inputs can name
// them: 1 is a MIDI event, 2 an object, 4 patch:Set, 6 patch:property,
// 7 patch:value, 9 atom:Path, 10 the design), and a worker that works at
// once and answers after the block.
class FuzzHost {
public:
    FuzzHost()
    {
        for (const char* uri : {LV2_MIDI__MidiEvent, LV2_ATOM__Object, LV2_ATOM__Blank, LV2_PATCH__Set, LV2_PATCH__Get,
                                LV2_PATCH__property, LV2_PATCH__value, LV2_ATOM__URID, LV2_ATOM__Path,
                                TONALIS1_DESIGN_URI, LV2_ATOM__Sequence, LV2_ATOM__Chunk})
            map(uri);
        features = {&mapFeature, &scheduleFeature, nullptr};
        plugin.reset(Tonalis1Plugin::create(22050, features.data()));
        require(plugin != nullptr);
        plugin->connect(Tonalis1Plugin::notifyPort, notify.data());
        plugin->connect(Tonalis1Plugin::levelPort, &level);
        plugin->connect(Tonalis1Plugin::releasePort, &release);
        plugin->connect(Tonalis1Plugin::transposePort, &transpose);
        plugin->activate();
        playTinyDesign();
    }

    void run(const std::uint8_t* body, std::size_t bodySize, std::uint32_t frames)
    {
        // Exactly as long as the sequence, so that a read past it is caught.
        std::vector<std::uint8_t> control(sizeof(LV2_Atom) + bodySize);
        const LV2_Atom header{static_cast<std::uint32_t>(bodySize), 11};
        std::memcpy(control.data(), &header, sizeof header);
        if (bodySize > 0)
            std::memcpy(control.data() + sizeof header, body, bodySize);
        std::vector<float> out(frames, 7.24f);
        out[0] = std::numeric_limits<float>::quiet_NaN();
        auto* notifyHeader = reinterpret_cast<LV2_Atom*>(notify.data());
        *notifyHeader = {static_cast<std::uint32_t>(notify.size() * 8 - sizeof(LV2_Atom)), 12};
        plugin->connect(Tonalis1Plugin::controlPort, control.data());
        plugin->connect(Tonalis1Plugin::outPort, out.data());
        plugin->run(frames);
        for (float sample : out)
            require(sample >= -1.0f && sample <= 1.0f);
        deliverAnswers();
    }

private:
    // One partial on curves of one column, restored as a saved state: the
    // worker's renders then cost little, and the fuzzer's time goes to run().
    void playTinyDesign()
    {
        static constexpr char tiny[] = "1 1 1 1 1 220\n0.5 220\n50 0.5\n0.5\n50 1\n1\n";
        const LV2_URID textKey = map(TONALIS1_DESIGN_TEXT_URI);
        const LV2_URID stringType = map(LV2_ATOM__String);
        struct Lookup {
            LV2_URID key;
            LV2_URID type;
        } lookup{textKey, stringType};
        auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                           std::uint32_t* flags) -> const void* {
            const auto* wanted = static_cast<const Lookup*>(handle);
            if (key != wanted->key)
                return nullptr;
            *size = sizeof tiny;
            *type = wanted->type;
            *flags = 0;
            return tiny;
        };
        require(plugin->restore(retrieve, &lookup, features.data()) == LV2_STATE_SUCCESS);
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<FuzzHost*>(handle)->map(uri); }

    LV2_URID map(const char* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data)
    {
        auto* host = static_cast<FuzzHost*>(handle);
        const std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(data),
                                             static_cast<const std::uint8_t*>(data) + size);
        return host->plugin->work(respond, host, size, copy.data());
    }

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
    {
        auto* host = static_cast<FuzzHost*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        host->answers.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    void deliverAnswers()
    {
        std::vector<std::vector<std::uint8_t>> delivered;
        delivered.swap(answers);
        for (const auto& answer : delivered)
            plugin->workResponse(static_cast<std::uint32_t>(answer.size()), answer.data());
    }

    std::vector<std::string> uris;
    LV2_URID_Map mapData{this, mapUri};
    LV2_Worker_Schedule scheduleData{this, schedule};
    LV2_Feature mapFeature{LV2_URID__map, &mapData};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &scheduleData};
    std::vector<const LV2_Feature*> features;
    std::vector<std::uint64_t> notify = std::vector<std::uint64_t>(1024);
    float level = 0.0f;
    float release = 0.03f;
    float transpose = 0.0f;
    std::vector<std::vector<std::uint8_t>> answers;
    std::unique_ptr<Tonalis1Plugin> plugin;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint32_t frames = 1 + ((data[0] | data[1] << 8) % 4096);
    FuzzHost host;
    host.run(data + 2, size - 2, frames);
    // The worker's answers have come: a block more hears what they brought.
    host.run(nullptr, 0, frames);
    return 0;
}
