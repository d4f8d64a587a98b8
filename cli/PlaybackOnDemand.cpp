#include "PlaybackOnDemand.h"

#include "Wave1.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace {

constexpr const char* moduleName = "tonalis1-playback.so";

// Beside the program in the build tree; installed, in the program's own
// folder under the library folder (TONALIS1_PLAYBACK_FROM_BIN, relative to
// the program's folder).
std::filesystem::path modulePath()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path beside = folder / moduleName;
    if (std::filesystem::exists(beside, error))
        return beside;
    return (folder / TONALIS1_PLAYBACK_FROM_BIN / moduleName).lexically_normal();
}

using PlayPcm16 = int (*)(const std::int16_t*, int, int);

// The module's entry, loaded once; null when it cannot be loaded.
PlayPcm16 loadPlayer()
{
    const std::filesystem::path path = modulePath();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::cerr << "tonalis1-render: cannot load the playback module: " << dlerror() << '\n';
        return nullptr;
    }
    auto* play = reinterpret_cast<PlayPcm16>(dlsym(module, "tonalis1PlayPcm16"));
    if (play == nullptr)
        std::cerr << "tonalis1-render: " << path.string() << " is not the playback module\n";
    return play;
}

}  // namespace

bool playOnDemand(const Wave1& wave, int peak)
{
    // An empty buffer has nothing to be heard (and no device opens for it).
    if (wave.count <= 0)
        return true;
    const PlayPcm16 play = loadPlayer();
    if (play == nullptr)
        return false;
    const std::vector<std::int16_t> block = wave.toPcm16(peak);
    return play(block.data(), wave.count, wave.rate) != 0;
}
