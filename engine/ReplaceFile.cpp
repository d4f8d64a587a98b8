#include "ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define TONALIS1_HAVE_FSYNC 1
#endif

namespace {

std::string randomSuffix()
{
    static std::random_device device;
    static std::mt19937_64 generator(device());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// Creates the file only if it does not exist yet ("x"), so two writers never
// share a temporary file.
bool createExclusively(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wbx");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

void flushToDisk([[maybe_unused]] const std::filesystem::path& path)
{
#ifdef TONALIS1_HAVE_FSYNC
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}

}  // namespace

std::string cannotWrite(const std::filesystem::path& path, const std::string& reason)
{
    return "Cannot write \"" + path.string() + "\": " + reason;
}

ReplaceFile::ReplaceFile(std::filesystem::path targetPath) : target(std::move(targetPath))
{
    if (target.filename().empty())
        throw FileError(cannotWrite(target, "no file name given"));
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += ".tmp-" + randomSuffix();
        if (createExclusively(candidate)) {
            temporary = std::move(candidate);
            return;
        }
        if (errno != EEXIST)
            throw FileError(cannotWrite(target, std::strerror(errno)));
    }
    throw FileError(cannotWrite(target, "no free temporary name"));
}

ReplaceFile::~ReplaceFile()
{
    if (!committed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
}

void ReplaceFile::commit()
{
    flushToDisk(temporary);
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error)
        throw FileError(cannotWrite(target, error.message()));
    committed = true;
}

void writeFileReplacing(const std::filesystem::path& path, std::string_view content)
{
    ReplaceFile file(path);
    std::FILE* out = std::fopen(file.temporaryPath().string().c_str(), "wb");
    if (out == nullptr)
        throw FileError(cannotWrite(path, std::strerror(errno)));
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed)
        throw FileError(cannotWrite(path, std::strerror(written ? errno : writeErrno)));
    file.commit();
}
