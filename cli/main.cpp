// tonalis1-render: the synthesizer's engine without a window. It turns a
// pitch (as the window's "Create" does) or a patch file (as "Open" does) into
// a WAV file, a patch file, a sampler instrument, or sound on the default
// output device.

#include "DesignRender.h"
#include "HeldNote.h"
#include "InstrumentFile.h"
#include "KeyZones.h"
#include "NoteName.h"
#include "NoteRender.h"
#include "NoteSampleMaker.h"
#include "NumberText.h"
#include "Patch.h"
#include "PitchCheck.h"
#include "ReplaceFile.h"
#include "SamplerInstrument.h"
#include "SoundImport.h"
#include "SoundFile.h"
#include "Tonalis1Version.h"
#include "VoiceEngine.h"
#include "Wave1.h"

#ifdef TONALIS1_WITH_PLAYBACK
#include "PlaybackOnDemand.h"
#endif

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::optional<std::string> importSound;
    std::optional<double> from;
    std::optional<int> partials;
    std::optional<std::string> output;
    std::optional<std::string> savePatch;
    std::optional<std::string> format;
    std::optional<std::string> note;
    std::optional<std::string> instrument;
    std::string keys = keyRangeText(everyMidiKey);
    int step = 1;
    std::optional<int> rate;
    std::optional<double> hold;
    double release = VoiceEngine::defaultReleaseSeconds;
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

// What --instrument writes, once the options have been checked.
struct InstrumentOutput {
    std::string path;
    InstrumentFormat format;
    KeyRange keys;
    int step;
    SamplerSound sound;
};

// A note's rate unless --rate says: the design's own; an instrument's: the
// rate Export Instrument offers first.
constexpr int instrumentRate = instrumentRates[0];
constexpr double longestRelease = 5.0;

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

// The design and its two sounds, as the window would hold them: the mix
// before the time envelope and the output.
struct RenderedDesign {
    Patch design;  // every curve `--width` columns wide
    Wave1 mix;
    Wave1 out;
};

// Both sounds of the design; Create shows its mix without the time envelope.
RenderedDesign renderDesign(Patch design, bool enveloped)
{
    RenderedDesign rendered{std::move(design), {}, Wave1(designSampleCount, designRate)};
    renderDesignMix(rendered.design, rendered.mix);
    rendered.out.copyFrom(rendered.mix);
    if (enveloped)
        rendered.out.applyTimeEnvelopeOf(rendered.design.timeEnvelope, rendered.mix);
    return rendered;
}

// The window's "Create": a fresh harmonic series on reset curves.
RenderedDesign createdDesign(float pitch, int width)
{
    if (!isPitchAccepted(pitch)) {
        std::cerr << pitchWarning << '\n';
        pitch = fallbackPitch;
    }
    return renderDesign(seriesPatch(pitch, width), false);
}

// The window's "Open": the whole design from the file, on curves as the
// window creates them.
RenderedDesign openedDesign(const std::string& path, int width)
{
    return renderDesign(fitToCurves(readPatchFile(path), curvesAsCreated(width)), true);
}

void addOptions(CLI::App& app, Options& options)
{
    auto* pitch = app.add_option("--pitch", options.pitch, "Create the harmonic series of this pitch")
                      ->type_name("HZ");
    auto* patch = app.add_option("--patch", options.patch, "Load this patch file instead")->type_name("FILE.tnw");
    pitch->excludes(patch);
    auto* import = app.add_option("--import", options.importSound,
                                  "Import this sound file (WAV, FLAC, Ogg, ...) as the design that sounds closest to it")
                       ->type_name("SOUND")
                       ->excludes(pitch)
                       ->excludes(patch);
    app.add_option("--from", options.from, "Import the second from this time in the sound (default: its onset)")
        ->type_name("SECONDS")
        ->needs(import);
    app.add_option("--partials", options.partials,
                   "Import at most this many partials, 1 to " + std::to_string(mostImportPartials) + " (default " +
                       std::to_string(defaultImportPartials) + ")")
        ->type_name("N")
        ->needs(import);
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
    auto* mix = app.add_flag("--mix", options.mix, "Write the mix before the time envelope")->needs(output);
    app.add_option("--note", options.note,
                   "Play the design at this note instead: a MIDI note number (48) or a name (C3, F#4, Bb2)")
        ->type_name("NOTE")
        ->excludes(mix);
    auto* instrument = app.add_option("--instrument", options.instrument,
                                      "Write the design as a sampler instrument of the type its extension names: "
                                      "a SoundFont (.sf2) or an SFZ map with a folder of WAV files (.sfz)")
                           ->type_name("FILE.sf2|FILE.sfz")
                           ->excludes("--note");
    app.add_option("--keys", options.keys, "The instrument's keys, lowest to highest (default C-1-G9: every MIDI note)")
        ->type_name("LOW-HIGH")
        ->needs(instrument);
    app.add_option("--step", options.step,
                   "Semitones between the instrument's sampled notes, 1 to 4 (default 1: every note)")
        ->type_name("N")
        ->needs(instrument);
    app.add_option("--hold", options.hold,
                                "Hold the note this long, then let go of it: the sound lasts as long and its release")
        ->type_name("SECONDS")
        ->needs("--note");
    app.add_option("--release", options.release,
                   "How long a let-go note fades out, 0.001 to 5 (default 0.03), for --hold and --instrument")
        ->type_name("SECONDS");
    app.add_option("--rate", options.rate,
                   "The rate of --note's sound (default 22050) or of --instrument's samples (default 44100), "
                   "8000 to 192000")
        ->type_name("HZ");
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

// "WAV sound" for a type's file kind; "24-bit WAV sound" for the type itself.
std::string kindWords(SoundFileFormat format, bool withDepth)
{
    const std::string description(soundFileType(format).description);  // "WAV sound, 24-bit"
    const size_t comma = description.find(", ");
    if (comma == std::string::npos)
        return description;
    const std::string kind = description.substr(0, comma);
    return withDepth ? description.substr(comma + 2) + " " + kind : kind;
}

// A name whose extension holds another kind of sound than the option asks
// for: which is which, and the two ways out.
std::string typeClash(const std::filesystem::path& path, SoundFileFormat named, SoundFileFormat requested,
                      const std::string& option)
{
    std::filesystem::path renamed = path;
    renamed.replace_extension(std::string(soundFileType(requested).extension));
    return "-o " + path.string() + ": a " + path.extension().string() + " file holds " + kindWords(named, false) +
           ", but " + option + " asks for " + kindWords(requested, true) + "; name the file " + renamed.string() +
           ", or leave out " + option.substr(0, option.find(' '));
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
        throw UsageError(typeClash(path, format, *requested, typeWord(options)));
    return {*options.output, format};
}

// Whether saves to two names write one file, existing or not: "tone.wav",
// "./tone.wav" and a link to it all write the same file. A name whose links
// loop writes nothing, and its save says so.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    // Absolute first: of a relative name none of whose parts exists yet,
    // weakly_canonical gives the name back unchanged.
    const auto resolved = [&](const std::string& name) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(fileSavedTo(name), error), error);
    };
    try {
        const std::filesystem::path first = resolved(a);
        if (error)
            return false;
        const std::filesystem::path second = resolved(b);
        return !error && first == second;
    } catch (const FileError&) {
        return false;
    }
}

// Rates, holds and releases: within what a note can have.
void checkNoteOptions(const Options& options)
{
    if (options.rate && !options.note && !options.instrument)
        throw UsageError("--rate: only a note (--note) or an instrument (--instrument) plays at another rate");
    if (options.rate && (*options.rate < lowestNoteRate || *options.rate > highestNoteRate))
        throw UsageError("--rate: " + std::to_string(*options.rate) + " is not between " +
                         std::to_string(lowestNoteRate) + " and " + std::to_string(highestNoteRate) + " Hz");
    if (options.hold && !(*options.hold >= 0.0 && *options.hold <= 3600.0))
        throw UsageError("--hold: a note is held from 0 to 3600 seconds");
    if (!(options.release >= 0.001 && options.release <= longestRelease))
        throw UsageError("--release: a release lasts from 0.001 to 5 seconds");
    if (options.mix && options.hold)
        throw UsageError("--mix and --hold: a held note has no mix of its own to write");
}

void checkImportOptions(const Options& options)
{
    if (!options.importSound)
        return;
    if (options.width != 588)
        throw UsageError("--width: an imported design has the panels' 588 columns");
    if (options.partials && (*options.partials < 1 || *options.partials > mostImportPartials))
        throw UsageError("--partials: " + std::to_string(*options.partials) + " is not between 1 and " +
                         std::to_string(mostImportPartials));
    if (options.from && !(*options.from >= 0.0))
        throw UsageError("--from: a time in the sound is 0 seconds or more");
}

void checkSomethingToDo(const Options& options)
{
    if (!options.pitch && !options.patch && !options.importSound)
        throw UsageError("give --pitch HZ, --patch FILE.tnw or --import SOUND");
    if (!options.output && !options.savePatch && !options.instrument && !options.play)
        throw UsageError("nothing to write: give -o FILE.wav, --save-patch FILE.tnw, --instrument FILE.sf2 or --play");
    // The patch would replace the sound just written.
    if (options.output && options.savePatch && sameFile(*options.output, *options.savePatch))
        throw UsageError("-o and --save-patch name the same file, \"" + *options.savePatch + "\"");
    // More columns than samples would leave the time curves with no sample to shape.
    if (options.width < 1 || options.width > designSampleCount)
        throw UsageError("--width: " + std::to_string(options.width) + " is not between 1 and " +
                         std::to_string(designSampleCount) + ", the number of samples");
    checkNoteOptions(options);
    checkImportOptions(options);
}

InstrumentOutput instrumentOutput(const Options& options)
{
    InstrumentOutput output{*options.instrument, InstrumentFormat::soundFont2, {}, options.step,
                            {options.rate.value_or(instrumentRate), options.release}};
    try {
        output.format = instrumentFormatOf(output.path);
    } catch (const InstrumentFileTypeError& error) {
        throw UsageError(error.what());
    }
    const std::optional<KeyRange> keys = parseKeyRange(options.keys);
    if (!keys)
        throw UsageError("--keys: \"" + options.keys +
                         "\" is not a range of keys from low to high such as C1-C7 or 24-96 (0 to 127, C-1 to G9)");
    output.keys = *keys;
    if (options.step < smallestKeyStep || options.step > largestKeyStep)
        throw UsageError("--step: " + std::to_string(options.step) + " is not between " +
                         std::to_string(smallestKeyStep) + " and " + std::to_string(largestKeyStep));
    return output;
}

// The design, rendered at every sampled note and written.
void writeInstrument(const Options& options, const InstrumentOutput& output, const Patch& design)
{
    const std::string name = instrumentName(options.patch.value_or(options.importSound.value_or("")), output.path);
    const std::optional<SamplerInstrument> instrument =
        renderInstrument(design, name, output.keys, output.step, nullptr, output.sound);
    writeInstrumentFile(output.path, *instrument, output.format);
}

int noteFromText(const std::string& text)
{
    if (const std::optional<int> note = parseNote(text))
        return *note;
    throw UsageError("--note: \"" + text + "\" is neither a note number from 0 to 127 nor a name such as C3 or F#4");
}

// The design at the note, as the output: its second as the instrument
// renders it at the rate, or, held, as a key held that long plays it.
void renderNoteSound(RenderedDesign& rendered, int note, const Options& options)
{
    const NoteDesign design = noteDesignOf(rendered.design);
    const int rate = options.rate.value_or(designRate);
    if (options.hold) {
        const std::unique_ptr<NoteSample> sample = makeNoteSample(design, note, rate, 1);
        rendered.out = playHeldNote(*sample, *options.hold, options.release);
        return;
    }
    renderNote(design, note, rate, rendered.out);
}

// Import Sound: the design that sounds closest to the sound, and how close
// it comes, said on standard output (a warning on standard error when a
// design cannot hold the sound).
RenderedDesign importedDesign(const Options& options)
{
    const ImportSettings settings{options.from, options.partials.value_or(defaultImportPartials)};
    const std::optional<ImportedSound> imported = importSound(*options.importSound, settings);
    const std::string name = std::filesystem::path(*options.importSound).filename().string();
    std::cout << importSummary(name, *imported) << '\n';
    char figures[160];
    std::snprintf(figures, sizeof figures, "SC %.3f, LSD5K %.2f dB, fundamental %.2f Hz%s, from %.3f s",
                  imported->match.spectralConvergence, imported->match.logSpectralDistance,
                  static_cast<double>(imported->design.pitch), imported->pitched ? "" : " (no harmonic series: its strongest partial)",
                  imported->startSeconds);
    std::cout << figures << '\n';
    if (const std::string warning = shortfallWarning(*imported); !warning.empty())
        std::cerr << programName << ": warning: " << warning << '\n';
    return renderDesign(imported->design, true);
}

int renderAndWrite(const Options& options, const std::optional<SoundOutput>& sound,
        const std::optional<InstrumentOutput>& instrument)
{
    const int note = options.note ? noteFromText(*options.note) : 0;
    RenderedDesign rendered = options.pitch         ? createdDesign(pitchFromText(*options.pitch), options.width)
                              : options.importSound ? importedDesign(options)
                                                    : openedDesign(*options.patch, options.width);
    if (options.note)
        renderNoteSound(rendered, note, options);
    if (sound)
        writeSoundFile(sound->path, options.mix ? rendered.mix : rendered.out, sound->format);
    if (instrument)
        writeInstrument(options, *instrument, rendered.design);
    if (options.savePatch)
        writePatchFile(*options.savePatch, rendered.design);
#ifdef TONALIS1_WITH_PLAYBACK
    // The sound module has said why on standard output.
    if (options.play && !playOnDemand(rendered.out, 32767)) {
        std::cerr << programName << ": the sound could not be played\n";
        return 1;
    }
#endif
    return 0;
}

// --help and --version succeed only once their answer has been written:
// into a full device or a closed pipe they fail like any other output.
int statusAfterAnswering(int status)
{
    std::cout.flush();
    if (std::fflush(stdout) == 0 && std::cout.good() && std::ferror(stdout) == 0)
        return status;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << programName << ": cannot write to standard output: " << std::strerror(error) << '\n';
    return 1;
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
        const std::optional<InstrumentOutput> instrument =
            options.instrument ? std::optional<InstrumentOutput>(instrumentOutput(options)) : std::nullopt;
        return renderAndWrite(options, sound, instrument);
    } catch (const CLI::ParseError& error) {
        if (app.exit(error) != 0)
            return 2;
        return statusAfterAnswering(0);  // --help and --version are not errors
    } catch (const UsageError& error) {
        std::cerr << programName << ": " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {  // a refused patch, an unwritable file
        std::cerr << programName << ": " << error.what() << '\n';
        return 1;
    }
}
