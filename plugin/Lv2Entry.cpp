// The plugin's entry point: the one symbol the shared object exports, and
// the C functions through which a host reaches a Tonalis1Plugin.

#include "PluginUris.h"
#include "Tonalis1Plugin.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>

namespace {

Tonalis1Plugin& pluginOf(LV2_Handle instance)
{
    return *static_cast<Tonalis1Plugin*>(instance);
}

// The host's descriptor and bundle path are not used. A null result tells the host that there is
// no instance, and then it calls nothing else here.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return Tonalis1Plugin::create(rate, features);
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    pluginOf(instance).connect(port, data);
}

void activate(LV2_Handle instance)
{
    pluginOf(instance).activate();
}

void run(LV2_Handle instance, uint32_t frames)
{
    pluginOf(instance).run(frames);
}

void cleanup(LV2_Handle instance)
{
    // Pairs with the `new` in Tonalis1Plugin::create(), so the handle must not be used again
    // afterwards.
    delete static_cast<Tonalis1Plugin*>(instance);
}

// The host calls this away from the audio thread; workResponse() below runs on the audio thread,
// in step with run().
LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data)
{
    return pluginOf(instance).work(respond, handle, size, data);
}

LV2_Worker_Status workResponse(LV2_Handle instance, uint32_t size, const void* data)
{
    return pluginOf(instance).workResponse(size, data);
}

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features)
{
    return pluginOf(instance).save(store, handle, features);
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t, const LV2_Feature* const* features)
{
    return pluginOf(instance).restore(retrieve, handle, features);
}

const void* extensionData(const char* uri)
{
    // Static, because the host keeps the pointers after this returns. The null entry is the
    // worker's optional end-of-run call.
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    static const LV2_State_Interface state = {save, restore};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

// The entries stand in the order that LV2_Descriptor lays down. The null one is deactivate:
// nothing is done at a stop, and activate() silences the old notes at the next start.
const LV2_Descriptor descriptor = {
    TONALIS1_PLUGIN_URI, instantiate, connectPort, activate, run, nullptr, cleanup, extensionData,
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // A host counts up from 0 until it gets null, so index 1 ends its search.
    return index == 0 ? &descriptor : nullptr;
}
