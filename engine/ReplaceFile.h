#pragma once

// Writing a file the way an editor saves: everything goes to a temporary file
// beside the target, which replaces the target only once it has been written
// completely and is safely on disk. A failure leaves the target as it was and
// no temporary file behind.
//
// The temporary file is anonymous (O_TMPFILE) where the file system allows:
// it gets a name, ".tonalis1-" and eight letters or digits, only the moment
// before it is renamed over the target, so a process killed while writing
// leaves nothing behind. Elsewhere it is named from the start; each save then
// removes the process owner's temporary files of that pattern in its folder
// that are older than a day, which only a killed save can have left. Either
// way the temporary file is created with the permission bits of the file it
// replaces, so a private file is never readable by others meanwhile.
//
// The saved file keeps the permission bits, owner and group of the file it
// replaces (owner and group as far as the process may set them); a new file
// gets the usual 0666 less the umask. A symbolic link is written through: the
// file it leads to receives the content and the link stays a link. A file the
// user may not write is refused and left alone, and so is a target that is
// not a regular file, also when a link leads to it (/dev/stdout on a pipe).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReplaceFile {
public:
    // Checks that the target may be written and creates a fresh temporary
    // file next to the file it stands for (its final symbolic link target).
    // Throws FileError naming the target when it may not.
    explicit ReplaceFile(std::filesystem::path target);
    ~ReplaceFile();  // removes the temporary file unless committed
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // The temporary file, open for reading and writing until commit.
    int descriptor() const { return fd; }
    // Writes all of content at the temporary file's current position.
    void write(std::string_view content);
    // Flushes the temporary file to disk, gives it its name, closes it and
    // renames it over the file it replaces. Throws FileError on any failure;
    // the target is then untouched and the temporary file is removed by the
    // destructor.
    void commit();

    // "Cannot write "<target>": <reason>", with the target as it was given.
    [[noreturn]] void fail(const std::string& reason) const;

    // Temporary files older than this in a folder being saved to are left
    // over from a save that was killed.
    static constexpr int staleAfterSeconds = 24 * 60 * 60;
    // Whether a name is one of the hidden temporary names that saves (and
    // the SFZ export's staging folders) use: ".tonalis1-" and 8 letters or
    // digits.
    static bool isTemporaryName(std::string_view name);

private:
    void checkDestination();
    void createTemporary(mode_t mode);
    void nameTemporary();

    std::filesystem::path target;       // as given, for messages
    std::filesystem::path destination;  // the file that is replaced, links resolved
    std::filesystem::path temporary;    // the temporary file's name; empty while it has none
    int fd = -1;
    bool committed = false;
};

// The file that a save to `path` writes: where its chain of symbolic links
// ends, which need not exist yet. Throws FileError naming path on a loop.
std::filesystem::path fileSavedTo(const std::filesystem::path& path);

// Writes content to path through a ReplaceFile. Throws FileError.
void writeFileReplacing(const std::filesystem::path& path, std::string_view content);

// "Cannot write "<path>": <reason>", the wording of every write failure.
std::string cannotWrite(const std::filesystem::path& path, const std::string& reason);
