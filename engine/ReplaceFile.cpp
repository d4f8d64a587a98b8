#include "ReplaceFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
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

constexpr std::string_view temporaryPrefix = ".tonalis1-";
constexpr std::string_view temporaryLetters = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t temporaryRandomLetters = 8;

// ".tonalis1-" and 8 letters or digits: far below any file system's name
// limit, whatever the length of the target's own name, and hidden from
// folder listings should a crash leave one behind.
fs::path temporaryName()
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(temporaryPrefix);
    for (size_t i = 0; i < temporaryRandomLetters; ++i)
        name += temporaryLetters[generator() % temporaryLetters.size()];
    return name;
}

}  // namespace

bool ReplaceFile::isTemporaryName(std::string_view name)
{
    return name.size() == temporaryPrefix.size() + temporaryRandomLetters && name.starts_with(temporaryPrefix) &&
           name.find_first_not_of(temporaryLetters, temporaryPrefix.size()) == std::string_view::npos;
}

namespace {

// Where anonymous temporary files are not to be had, a killed save leaves
// its temporary file behind: the next save in the folder removes the ones
// that are surely abandoned, its own user's and older than a day. Nothing
// here may make the save itself fail.
void removeStaleTemporaries(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    const std::time_t now = std::time(nullptr);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        struct stat status {};
        if (!ReplaceFile::isTemporaryName(path.filename().native()) || ::lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime > ReplaceFile::staleAfterSeconds)
            ::unlink(path.c_str());
    }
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

// The errors with which open refuses O_TMPFILE itself: a kernel that does
// not know it (it then sees O_DIRECTORY on a folder), or a file system
// without it.
bool lacksAnonymousFiles(int error)
{
    return error == EISDIR || error == EOPNOTSUPP || error == EINVAL;
}

// Gives the anonymous file open as fd the name `name`. Through /proc, which
// any process may use; without /proc, AT_EMPTY_PATH, which needs a privilege.
int linkAnonymous(int fd, const fs::path& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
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
    // Whatever the links lead to, which only the kernel can tell for links
    // of its own such as /dev/stdout: a pipe or a device is not replaced.
    if (const std::optional<struct stat> reached = statOf(target); reached && !S_ISDIR(reached->st_mode) &&
                                                                   !S_ISREG(reached->st_mode))
        fail("not a regular file");
    destination = fileSavedTo(target);
    checkDestination();
    const std::optional<struct stat> existing = statOf(destination);
    createTemporary(existing ? existing->st_mode & 0777 : 0666);
}

fs::path fileSavedTo(const fs::path& path)
{
    fs::path file = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return file;
        if (hops == maxLinkHops)
            throw FileError(cannotWrite(path, std::strerror(ELOOP)));
        std::error_code error;
        const fs::path link = fs::read_symlink(file, error);
        if (error)
            throw FileError(cannotWrite(path, error.message()));
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
}

void ReplaceFile::checkDestination()
{
    const std::optional<struct stat> existing = statOf(destination);
    if (!existing) {
        if (errno != ENOENT)
            fail(std::strerror(errno));
        return;
    }
    if (S_ISDIR(existing->st_mode))
        fail(std::strerror(EISDIR));
    if (!S_ISREG(existing->st_mode))
        fail("not a regular file");
    if (const int refusal = writeRefusal(destination, existing->st_mode); refusal != 0)
        fail(std::strerror(refusal));
}

// `mode` is the replaced file's, or 0666 for a new file; the kernel applies
// the umask and any default ACL of the folder, as for any new file.
void ReplaceFile::createTemporary(mode_t mode)
{
    const fs::path folder = destination.parent_path();
    removeStaleTemporaries(folder);
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0)
        return;
    if (!lacksAnonymousFiles(errno))
        fail(std::strerror(errno));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / temporaryName();
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary = candidate;
            return;
        }
        if (errno != EEXIST)
            fail(std::strerror(errno));
    }
    fail("no free temporary name");
}

void ReplaceFile::nameTemporary()
{
    if (!temporary.empty())
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = destination.parent_path() / temporaryName();
        const int error = linkAnonymous(fd, candidate);
        if (error == 0) {
            temporary = candidate;
            return;
        }
        if (error != EEXIST)
            fail(std::strerror(error));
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
    // Named only now: a save killed before this point leaves nothing.
    nameTemporary();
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
