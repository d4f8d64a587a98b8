// Fuzz target for the patch reader: whatever the bytes, reading either gives
// a patch that renders to finite samples and reads back the same once
// written, or refuses the file with a one-line message of bounded length
// in which nothing is a control character. Built with libFuzzer by
// `make fuzz`; the ordinary test run replays the kept inputs through it.

#include "Patch.h"
#include "SoundModel.h"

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
    renderAll(mix, partials);
    out.copyFrom(mix);
    applyTimeEnvelope(out, mix);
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
        // One short line that a terminal or a message box shows as it is.
        const std::string_view message = error.what();
        require(message.starts_with("\"fuzz.tnw\", line "));
        require(message.size() < 300);
        for (const char c : message)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        return 0;
    }
    const std::string written = formatPatch(patch);
    require(formatPatch(parsePatch(written, "again.tnw")) == written);
    if (patch.partials.size() <= 64)
        renderSmall(patch);
    return 0;
}
