// Fuzz target for the patch reader: whatever the bytes, reading either gives
// a patch that renders to finite samples and reads back the same once
// written, or refuses the file with a message. Built with libFuzzer by
// `make fuzz`; the ordinary test run replays the kept inputs through it.

#include "Curves.h"
#include "List.h"
#include "Patch.h"
#include "Wave1.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void renderSmall(const Patch& patch)
{
    createAllCurves(8);
    applyPatch(patch);
    Wave1 mix(64, 22050), out(64, 22050);
    mix.renderAll(partials);
    out.copyFrom(mix);
    out.applyTimeEnvelope(mix);
    for (int i = 0; i < 64; ++i)
        require(std::isfinite(mix.data[i]) && std::isfinite(out.data[i]));
    out.toPcm16(32767);
    partials.rewind();
    float amp, freq;
    while (partials.next(amp, freq))
        partials.isHarmonic(freq);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Patch patch;
    try {
        patch = parsePatch(text, "fuzz.tnw");
    } catch (const PatchError& error) {
        require(std::string_view(error.what()).starts_with("\"fuzz.tnw\", line "));
        return 0;
    }
    const std::string written = formatPatch(patch);
    require(formatPatch(parsePatch(written, "again.tnw")) == written);
    if (patch.partials.size() <= 64)
        renderSmall(patch);
    return 0;
}
