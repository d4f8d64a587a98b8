#include "SfzWriter.h"

#include "InstrumentProgress.h"
#include "NoteName.h"
#include "ReplaceFile.h"
#include "SoundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

#include <sys/stat.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Comments end at the line's end: keep a name on one line.
std::string oneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
    return text;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool isSampleFileName(const std::string& name)
{
    int note = -1;
    if (name.size() < 4 || std::sscanf(name.c_str(), "%3d", &note) != 1 || note < lowestNote || note > highestNote)
        return false;
    return name == sfzSampleFileName(note);
}

// Whether a folder holds nothing but an export's samples (or nothing).
bool holdsOnlySamples(const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        if (!entry->is_regular_file(error) || !isSampleFileName(entry->path().filename().string()))
            return false;
    return !error;
}

// A staging folder that a killed export left behind: hidden and named as
// ours, the user's own, unchanged for a day and holding nothing but
// samples. The next export beside it removes it, as a save removes stale
// temporary files; nothing here may make the export fail.
void removeStaleStagingFolders(const fs::path& parent)
{
    std::error_code error;
    const std::time_t now = std::time(nullptr);
    for (fs::directory_iterator entry(parent, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const fs::path& path = entry->path();
        struct stat status {};
        if (!ReplaceFile::isTemporaryName(path.filename().native()) || ::lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime > ReplaceFile::staleAfterSeconds && holdsOnlySamples(path)) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
}

// A fresh hidden folder in `parent`, ".tonalis1-" and eight letters or
// digits, with the permissions any new folder gets (0777 less the umask):
// it becomes the samples' folder. Empty, with errno set, when none can be
// made.
fs::path makeHiddenFolder(const fs::path& parent)
{
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".tonalis1-";
        for (int i = 0; i < 8; ++i)
            name += letters[generator() % (sizeof letters - 1)];
        const fs::path candidate = parent / name;
        if (::mkdir(candidate.c_str(), 0777) == 0)
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The folder of an earlier export may be replaced; anything else in its
// place is the user's and is refused.
void checkReplaceable(const fs::path& folder, const fs::path& shownFolder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        return;
    if (!fs::is_directory(status))
        throw FileError(cannotWrite(shownFolder, "it is there already and not a folder"));
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !isSampleFileName(name))
                throw FileError(cannotWrite(shownFolder, "it holds \"" + name + "\", which is not a sample of an instrument"));
        }
    } catch (const fs::filesystem_error& failure) {
        throw FileError(cannotWrite(shownFolder, failure.code().message()));
    }
}

// What went wrong in a message about `written`, without the path.
std::string reasonOf(const FileError& error, const fs::path& written)
{
    const std::string prefix = cannotWrite(written, "");
    const std::string message = error.what();
    return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

// Every note's WAV, into the hidden folder. False when cancelled.
bool writeSamples(const fs::path& staging, const fs::path& shownFolder, const SamplerInstrument& instrument,
                  const InstrumentProgress* progress)
{
    for (const SampledNote& note : instrument.notes) {
        if (progress != nullptr && progress->cancelled())
            return false;
        const std::string name = sfzSampleFileName(note.zone.root);
        try {
            writeSoundFile(staging / name, note.sound, SoundFileFormat::wav16);
        } catch (const FileError& error) {
            throw FileError(cannotWrite(shownFolder / name, reasonOf(error, staging / name)));
        }
    }
    return true;
}

void checkWritten(const ReplaceFile& file, const std::string& text)
{
    std::string back(text.size() + 1, '\0');
    const ssize_t got = ::pread(file.descriptor(), back.data(), back.size(), 0);
    if (got != static_cast<ssize_t>(text.size()) || back.compare(0, text.size(), text) != 0)
        file.fail("the written file does not hold what was written");
}

// Puts the new folder in place of the old one, which is kept aside until
// the map is in place too. Returns the old folder's hidden name, or an
// empty path when there was none.
fs::path swapFolderIn(const fs::path& staging, const fs::path& folder, const fs::path& shownFolder)
{
    fs::path aside;
    std::error_code error;
    if (fs::exists(folder, error)) {
        // rename(2) puts a folder in place of an empty one.
        aside = makeHiddenFolder(folder.parent_path());
        if (aside.empty() || ::rename(folder.c_str(), aside.c_str()) != 0) {
            const int reason = errno;
            removeQuietly(aside);
            throw FileError(cannotWrite(shownFolder, std::strerror(reason)));
        }
    }
    if (::rename(staging.c_str(), folder.c_str()) != 0) {
        const int reason = errno;
        if (!aside.empty())
            ::rename(aside.c_str(), folder.c_str());
        throw FileError(cannotWrite(shownFolder, std::strerror(reason)));
    }
    return aside;
}

}  // namespace

std::string sfzFolderName(std::string mapStem)
{
    std::replace_if(mapStem.begin(), mapStem.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("<>=$#", c) != nullptr;
    }, '_');
    return mapStem;
}

std::string sfzSampleFileName(int note)
{
    std::string name = noteName(note);
    std::replace(name.begin(), name.end(), '#', 's');
    char number[8];
    std::snprintf(number, sizeof number, "%03d-", note);
    return number + name + ".wav";
}

std::string sfzText(const SamplerInstrument& instrument, const std::string& folder)
{
    const std::string release = seconds(instrument.sound.releaseSeconds);
    std::string text = "// " + oneLine(instrument.name) + ": a Tonalis1 design as a sampler instrument, " +
                       instrumentSummary(instrument) + ".\n// Velocity: gain (velocity/127)^2. Release: " + release +
                       " s. As the Tonalis1 instrument plays.\n\n";
    text += "<group> amp_veltrack=100 ampeg_release=" + release + " loop_mode=no_loop\n";
    for (const SampledNote& note : instrument.notes) {
        text += "<region> lokey=" + std::to_string(note.zone.low) + " hikey=" + std::to_string(note.zone.high) +
                " pitch_keycenter=" + std::to_string(note.zone.root) + " tune=0";
        // loop_end is the loop's last sample.
        if (note.loopLength > 0)
            text += " loop_mode=loop_sustain loop_start=" + std::to_string(note.loopStart) +
                    " loop_end=" + std::to_string(note.loopStart + note.loopLength - 1);
        text += " sample=" + folder + "/" + sfzSampleFileName(note.zone.root) + "\n";
    }
    return text;
}

bool writeSfz(const fs::path& path, const SamplerInstrument& instrument, const InstrumentProgress* progress)
{
    ReplaceFile map(path);
    // The samples go beside the file the map really is, links followed.
    std::error_code unresolved;
    fs::path mapFile = fs::weakly_canonical(fs::absolute(path), unresolved);
    if (unresolved)
        mapFile = fs::absolute(path);
    const std::string folderName = sfzFolderName(mapFile.stem().string());
    if (folderName.empty())
        map.fail("an SFZ map cannot name a sample folder after \"" + oneLine(mapFile.filename().string()) + "\"");
    const fs::path folder = mapFile.parent_path() / folderName;
    const fs::path shownFolder = path.parent_path() / folderName;
    checkReplaceable(folder, shownFolder);

    removeStaleStagingFolders(mapFile.parent_path());
    const fs::path staging = makeHiddenFolder(mapFile.parent_path());
    if (staging.empty())
        throw FileError(cannotWrite(shownFolder, std::strerror(errno)));
    struct Cleanup {
        fs::path path;
        ~Cleanup() { removeQuietly(path); }
    } stagingCleanup{staging};

    if (!writeSamples(staging, shownFolder, instrument, progress))
        return false;
    const std::string text = sfzText(instrument, folderName);
    map.write(text);
    checkWritten(map, text);
    if (progress != nullptr && progress->cancelled())
        return false;

    const fs::path aside = swapFolderIn(staging, folder, shownFolder);
    try {
        map.commit();
    } catch (const FileError&) {
        removeQuietly(folder);
        if (!aside.empty())
            ::rename(aside.c_str(), folder.c_str());
        throw;
    }
    removeQuietly(aside);
    return true;
}
