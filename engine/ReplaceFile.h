#pragma once

// Writing a file the way an editor saves: everything goes to a temporary file
// beside the target, which replaces the target only once it has been written
// completely and is safely on disk. A failure leaves the target as it was and
// no temporary file behind.
//
// The saved file keeps the permission bits, owner and group of the file it
// replaces (owner and group as far as the process may set them); a new file
// gets the usual 0666 less the umask. A symbolic link is written through: the
// file it leads to receives the content and the link stays a link. A file the
// user may not write is refused and left alone.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

    const std::filesystem::path& temporaryPath() const { return temporary; }
    // The temporary file, open for writing until commit.
    int descriptor() const { return fd; }
    // Writes all of content at the temporary file's current position.
    void write(std::string_view content);
    // Flushes the temporary file to disk, closes it and renames it over the
    // file it replaces. Throws FileError on any failure; the target is then
    // untouched and the temporary file is removed by the destructor.
    void commit();

    // "Cannot write "<target>": <reason>", with the target as it was given.
    [[noreturn]] void fail(const std::string& reason) const;

private:
    std::filesystem::path target;       // as given, for messages
    std::filesystem::path destination;  // the file that is replaced, links resolved
    std::filesystem::path temporary;
    int fd = -1;
    bool committed = false;
};

// Writes content to path through a ReplaceFile. Throws FileError.
void writeFileReplacing(const std::filesystem::path& path, std::string_view content);

// "Cannot write "<path>": <reason>", the wording of every write failure.
std::string cannotWrite(const std::filesystem::path& path, const std::string& reason);
