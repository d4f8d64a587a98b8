#pragma once

// Writing a file so that it appears whole or not at all: everything goes to a
// temporary file beside the target, which replaces the target only once it
// has been written completely. A failure leaves the target as it was.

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
    // Reserves a fresh temporary file in the target's folder.
    // Throws FileError when that folder cannot be written.
    explicit ReplaceFile(std::filesystem::path target);
    ~ReplaceFile();  // removes the temporary file unless committed
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    const std::filesystem::path& temporaryPath() const { return temporary; }
    // Flushes the temporary file to disk and renames it over the target.
    void commit();

private:
    std::filesystem::path target;
    std::filesystem::path temporary;
    bool committed = false;
};

// Writes content to path through a ReplaceFile. Throws FileError.
void writeFileReplacing(const std::filesystem::path& path, std::string_view content);

// "Cannot write "<path>": <reason>", the wording of every write failure.
std::string cannotWrite(const std::filesystem::path& path, const std::string& reason);
