#include "ReplaceFile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Links followed before a chain counts as a loop; the kernel gives up at 40 too.
constexpr int maxLinkHops = 40;

// ".tonalis1-" and 8 letters or digits: far below any file system's name
// limit, whatever the length of the target's own name, and hidden from
// folder listings should a crash leave one behind.
fs::path temporaryName()
{
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name = ".tonalis1-";
    for (int i = 0; i < 8; ++i)
        name += letters[generator() % (sizeof letters - 1)];
    return name;
}

std::optional<struct stat> statOf(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

// 0 when the process may write the file, or the reason it may not. For root,
// access(2) allows everything; a file without a single write bit is one its
// owner meant to keep, so root is refused it as well.
int writeRefusal(const fs::path& path, mode_t mode)
{
    if (::geteuid() == 0)
        return (mode & 0222) != 0 ? 0 : EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A folder's own entry must reach the disk for a rename in it to survive a
// crash. The file is already in place when this runs, so a failure here is
// not one the user can do anything about, and it is not reported.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string cannotWrite(const fs::path& path, const std::string& reason)
{
    return "Cannot write \"" + path.string() + "\": " + reason;
}

void ReplaceFile::fail(const std::string& reason) const
{
    throw FileError(cannotWrite(target, reason));
}

ReplaceFile::ReplaceFile(fs::path targetPath) : target(std::move(targetPath))
{
    if (target.filename().empty())
        fail("no file name given");
    destination = target;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(destination.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        if (hops == maxLinkHops)
            fail(std::strerror(ELOOP));
        std::error_code error;
        const fs::path link = fs::read_symlink(destination, error);
        if (error)
            fail(error.message());
        destination = link.is_absolute() ? link : destination.parent_path() / link;
    }

    if (const std::optional<struct stat> existing = statOf(destination)) {
        if (S_ISDIR(existing->st_mode))
            fail(std::strerror(EISDIR));
        if (!S_ISREG(existing->st_mode))
            fail("not a regular file");
        if (const int refusal = writeRefusal(destination, existing->st_mode); refusal != 0)
            fail(std::strerror(refusal));
    } else if (errno != ENOENT) {
        fail(std::strerror(errno));
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = destination.parent_path() / temporaryName();
        // 0666 lets the kernel apply the umask and any default ACL of the
        // folder, as for any new file.
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = candidate;
            return;
        }
        if (errno != EEXIST)
            fail(std::strerror(errno));
    }
    fail("no free temporary name");
}

ReplaceFile::~ReplaceFile()
{
    if (fd >= 0)
        ::close(fd);
    if (!committed && !temporary.empty())
        ::unlink(temporary.c_str());
}

void ReplaceFile::write(std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(std::strerror(written < 0 ? errno : EIO));
        content.remove_prefix(static_cast<size_t>(written));
    }
}

void ReplaceFile::commit()
{
    // Taken from the file as it is now, not as it was when writing began.
    if (const std::optional<struct stat> existing = statOf(destination); existing && S_ISREG(existing->st_mode)) {
        // Only root may give a file away, and a group only to its members;
        // anyone else's saved file simply becomes their own, as with any editor.
        // A group the saver is no member of is not given either: then the
        // file simply keeps the saver's own.
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno == EPERM &&
            ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
        }
        // After the owner: a change of owner clears the set-id bits.
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            fail(std::strerror(errno));
    }
    if (::fsync(fd) != 0)
        fail(std::strerror(errno));
    const int closing = fd;
    fd = -1;  // closed, or lost: Linux frees the descriptor even when close fails
    if (::close(closing) != 0)
        fail(std::strerror(errno));
    if (::rename(temporary.c_str(), destination.c_str()) != 0)
        fail(std::strerror(errno));
    committed = true;
    syncFolder(destination.parent_path());
}

void writeFileReplacing(const fs::path& path, std::string_view content)
{
    ReplaceFile file(path);
    file.write(content);
    file.commit();
}
