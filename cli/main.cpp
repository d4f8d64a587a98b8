// tonalis1-render: the synthesizer's engine without a window. It turns a
// pitch (as the window's "Create" does) or a patch file (as "Open" does) into
// a WAV file, a patch file, or sound on the default output device.

#include "Curves.h"
#include "List.h"
#include "NumberText.h"
#include "Patch.h"
#include "PitchCheck.h"
#include "ReplaceFile.h"
#include "SoundFile.h"
#include "Tonalis1Version.h"
#include "Wave1.h"

#ifdef TONALIS1_WITH_PLAYBACK
#include "PlaybackOnDemand.h"
#endif

#include <CLI/CLI.hpp>

#include <malloc.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* programName = "tonalis1-render";

struct Options {
    std::optional<std::string> pitch;
    std::optional<std::string> patch;
    std::optional<std::string> output;
    std::optional<std::string> savePatch;
    std::optional<std::string> format;
    bool asFloat = false;
    bool mix = false;
    bool play = false;
    int width = 588;
};

// What -o writes, once the options have been checked.
struct SoundOutput {
    std::string path;
    SoundFileFormat format;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

float pitchFromText(const std::string& text)
{
    if (const std::optional<float> pitch = parseTypedReal(text))
        return *pitch;
    throw UsageError("--pitch: \"" + text + "\" is not a number");
}

// The window's "Create": a fresh harmonic series on reset curves, mixed,
// shown without the time envelope.
float createSound(float pitch)
{
    const PanelHeights heights;
    partials.clear();
    outWave.clear();
    mixWave.clear();
    resetCurves(heights.spectrum, heights.pitch);
    if (!isPitchAccepted(pitch)) {
        std::cerr << pitchWarning << '\n';
        pitch = fallbackPitch;
    }
    partials.makeHarmonics(pitch, nullptr);
    mixWave.renderAll(partials);
    outWave.copyFrom(mixWave);
    return pitch;
}

// The window's "Open": the whole design from the file, then both sounds.
float loadSound(const std::string& path)
{
    const Patch patch = readPatchFile(path);
    applyPatch(patch);
    regenerate();
    return patch.pitch;
}

void addOptions(CLI::App& app, Options& options)
{
    auto* pitch = app.add_option("--pitch", options.pitch, "Create the harmonic series of this pitch")
                      ->type_name("HZ");
    auto* patch = app.add_option("--patch", options.patch, "Load this patch file instead")->type_name("FILE.tnw");
    pitch->excludes(patch);
    auto* output = app.add_option("-o,--output", options.output,
                                  "Write the sound as a sound file of the type its extension names "
                                  "(.wav, .flac, .ogg)")
                       ->type_name("FILE");
    auto* asFloat = app.add_flag("--float", options.asFloat, "Write 32-bit float samples (--format float)")
                        ->needs(output);
    app.add_option("--format", options.format, "The sound file type: wav16 (the default), wav24, float, flac or ogg")
        ->type_name("TYPE")
        ->needs(output)
        ->excludes(asFloat);
    app.add_flag("--mix", options.mix, "Write the mix before the time envelope")->needs(output);
    app.add_option("--save-patch", options.savePatch, "Write the design as a patch file")->type_name("FILE.tnw");
    app.add_option("--width", options.width, "Columns of every control curve (default 588, the panels' width)")
        ->type_name("N");
#ifdef TONALIS1_WITH_PLAYBACK
    app.add_flag("--play", options.play, "Play the sound on the default output device");
#endif
}

std::string typeWord(const Options& options)
{
    return options.asFloat ? "--float" : "--format " + *options.format;
}

// The type that --format or --float asks for, if either is given.
std::optional<SoundFileFormat> requestedFormat(const Options& options)
{
    if (options.asFloat)
        return SoundFileFormat::wavFloat;
    if (!options.format)
        return std::nullopt;
    if (const std::optional<SoundFileFormat> format = soundFileFormatNamed(*options.format))
        return format;
    throw UsageError("--format: \"" + *options.format + "\" is not one of wav16, wav24, float, flac, ogg");
}

// The extension names the type, as in the window's Export Sound; a name with
// no extension is written as given, by default as 16-bit WAV.
SoundOutput soundOutput(const Options& options)
{
    const std::optional<SoundFileFormat> requested = requestedFormat(options);
    const SoundFileFormat chosen = requested.value_or(SoundFileFormat::wav16);
    const std::filesystem::path path = *options.output;
    if (!path.has_extension())
        return {*options.output, chosen};
    SoundFileFormat format;
    try {
        format = chooseSoundFile(path, chosen).format;
    } catch (const SoundFileTypeError& error) {
        throw UsageError(error.what());
    }
    if (requested && format != *requested)
        throw UsageError("-o " + *options.output + ": the name asks for " +
                         std::string(soundFileType(format).description) + ", " + typeWord(options) + " for " +
                         std::string(soundFileType(*requested).description));
    return {*options.output, format};
}

void checkSomethingToDo(const Options& options)
{
    if (!options.pitch && !options.patch)
        throw UsageError("give --pitch HZ or --patch FILE.tnw");
    if (!options.output && !options.savePatch && !options.play)
        throw UsageError("nothing to write: give -o FILE.wav, --save-patch FILE.tnw or --play");
    // More columns than samples would leave the time curves with no sample to shape.
    if (options.width < 1 || options.width > outWave.count)
        throw UsageError("--width: " + std::to_string(options.width) + " is not between 1 and " +
                         std::to_string(outWave.count) + ", the number of samples");
}

int run(const Options& options, const std::optional<SoundOutput>& sound)
{
    createAllCurves(options.width);
    const float pitch = options.pitch ? createSound(pitchFromText(*options.pitch)) : loadSound(*options.patch);
    if (sound)
        writeSoundFile(sound->path, options.mix ? mixWave : outWave, sound->format);
    if (options.savePatch)
        writePatchFile(*options.savePatch, capturePatch(pitch));
#ifdef TONALIS1_WITH_PLAYBACK
    // The sound module has said why on standard output.
    if (options.play && !playOnDemand(outWave, 32767)) {
        std::cerr << programName << ": the sound could not be played\n";
        return 1;
    }
#endif
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Buffers freed on the way (the render's tracks) are reused for the
    // later ones (the file's samples) instead of being given back and
    // mapped anew: each fresh page costs a fault, which is much of a short
    // render's cost.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    CLI::App app{"Renders a Tonalis1 sound without a window.", programName};
    app.set_version_flag("--version", std::string(programName) + " " + tonalis1Version);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string(programName) + ": " + error.what() + "\n";
    });
    app.footer("Example: tonalis1-render --pitch 220 -o tone.wav");
    Options options;
    addOptions(app, options);
    try {
        app.parse(argc, argv);
        checkSomethingToDo(options);
        const std::optional<SoundOutput> sound =
            options.output ? std::optional<SoundOutput>(soundOutput(options)) : std::nullopt;
        return run(options, sound);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;  // --help and --version are not errors
    } catch (const UsageError& error) {
        std::cerr << programName << ": " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {  // a refused patch, an unwritable file
        std::cerr << programName << ": " << error.what() << '\n';
        return 1;
    }
}
