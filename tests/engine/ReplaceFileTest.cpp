/*
 * Tests a save that writes to a temporary file and puts it in the target's place only on commit.
 * Each test works in its own scratch folder and counts the entries there, so a forgotten temporary
 * file shows up as one too many. Most go through writeFileReplacing; those that must act in the
 * middle of a save drive ReplaceFile themselves: construct, write, commit. Injected faults, the
 * umask and the refusal of anonymous files hold for the whole process and must be undone before
 * the next case.
 */
#include "ReplaceFile.h"

#include "FileFaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using ReplaceFileTest = ScratchFolderTest;

TEST_F(ReplaceFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile)
{
    const fs::path target = folder / "design.tnw";
    // The first content is the longer one, so overwriting in place without truncating would leave
    // its end behind and fail the comparison.
    writeFileReplacing(target, "old content that is longer");
    writeFileReplacing(target, "new");
    EXPECT_EQ(fileBytes(target), "new");
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(ReplaceFileTest, AFailureNamesTheFileAndLeavesEverythingAsItWas)
{
    const fs::path missingFolder = folder / "missing" / "design.tnw";
    try {
        writeFileReplacing(missingFolder, "x");
        FAIL() << "wrote into a folder that does not exist";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(missingFolder.string()), std::string::npos) << error.what();
    }
    const fs::path aFolder = folder / "taken";
    fs::create_directory(aFolder);
    EXPECT_THROW(writeFileReplacing(aFolder, "x"), FileError);
    EXPECT_TRUE(fs::is_directory(aFolder));
    EXPECT_EQ(filesInFolder(), 1) << "no temporary file may stay behind";
}

TEST_F(ReplaceFileTest, AnUncommittedFileNeverReachesTheTarget)
{
    const fs::path target = folder / "design.tnw";
    writeFileReplacing(target, "kept");
    {
        ReplaceFile abandoned(target);
        // The block ends without a commit, so the destructor alone has to discard what was
        // written.
        abandoned.write("half writ");
    }
    EXPECT_EQ(fileBytes(target), "kept");
    EXPECT_EQ(filesInFolder(), 1);
}

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask keeps
// the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type. If lstat
// fails, the test is marked failed and the result is 0.
mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for one scope.
struct UmaskScope {
    // umask returns the mask it replaces, and the destructor puts that back even when an ASSERT
    // leaves the test early.
    explicit UmaskScope(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous); }
    mode_t previous;
};

}  // namespace

TEST_F(ReplaceFileTest, TheSavedFileKeepsThePermissionBitsOfTheFileItReplaces)
{
    const UmaskScope mask(022);
    // 0664, 0660 and 0620 have the group write bit that a umask of 022 takes away. A file merely
    // created with the old mode would come out as 0644 for 0664, so these cases show that the mode
    // is really carried over.
    for (const mode_t mode : {0644, 0600, 0640, 0664, 0660, 0755, 0700, 0620, 0200}) {
        SCOPED_TRACE(mode);
        const fs::path target = folder / "design.tnw";
        writeFileReplacing(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        writeFileReplacing(target, "new");
        EXPECT_EQ(modeOf(target), mode);
        fs::remove(target);
    }
}

TEST_F(ReplaceFileTest, ANewFileGetsTheUsualModeLessTheUmask)
{
    for (const mode_t mask : {022, 077, 002, 0}) {
        const UmaskScope scope(mask);
        // The mask appears in decimal in the name, so 022 gives new-18.tnw. Each mask needs a name
        // of its own, because an existing file would pass on its mode instead. The expected
        // results are 0644, 0600, 0664 and 0666.
        const fs::path target = folder / ("new-" + std::to_string(mask) + ".tnw");
        writeFileReplacing(target, "x");
        EXPECT_EQ(modeOf(target), 0666 & ~mask) << "umask " << mask;
    }
}

TEST_F(ReplaceFileTest, TheSavedFileKeepsOwnerAndGroupWhereTheProcessMaySetThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to someone else";
    const fs::path target = folder / "design.tnw";
    writeFileReplacing(target, "old");
    // The ids are plain numbers and need no matching account; the kernel accepts them from root.
    ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0);
    writeFileReplacing(target, "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
    EXPECT_EQ(fileBytes(target), "new");
}

TEST_F(ReplaceFileTest, ASymbolicLinkIsWrittenThroughAndStaysALink)
{
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path real = elsewhere / "real.tnw";
    writeFileReplacing(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("elsewhere/real.tnw", folder / "relative.tnw");  // relative to the link's folder
    fs::create_symlink(folder / "relative.tnw", folder / "chain.tnw");   // absolute, to another link
    // The link's target does not exist yet, so the save has to create missing.tnw beside the link
    // and leave the link in place.
    fs::create_symlink("missing.tnw", elsewhere / "dangling.tnw");

    struct Case {
        const char* link;
        fs::path receiver;
    };
    const Case cases[] = {
        {"relative.tnw", real},
        {"chain.tnw", real},
        {"elsewhere/dangling.tnw", elsewhere / "missing.tnw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The link's own name serves as content. The first two cases end in the same file, and
        // differing bytes prove that the second save arrived there too.
        writeFileReplacing(folder / c.link, c.link);
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
        EXPECT_EQ(fileBytes(c.receiver), c.link);
        EXPECT_FALSE(fs::is_symlink(c.receiver));
    }
    EXPECT_EQ(modeOf(real), 0640);
    EXPECT_EQ(filesInFolder(), 3) << "elsewhere and the two links; no temporary file";
    // real.tnw, dangling.tnw and the new missing.tnw. A temporary file left in the folder of the
    // real file would make it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 3);
}

TEST_F(ReplaceFileTest, ALinkThatLoopsIsRefused)
{
    fs::create_symlink("b.tnw", folder / "a.tnw");
    fs::create_symlink("a.tnw", folder / "b.tnw");
    // a.tnw leads to b.tnw and back, so following the links never ends at a file; the save has to
    // give up with an error.
    EXPECT_THROW(writeFileReplacing(folder / "a.tnw", "x"), FileError);
    EXPECT_TRUE(fs::is_symlink(folder / "a.tnw"));
    EXPECT_EQ(filesInFolder(), 2);
}

// Root may write anything, so a file with no write bit at all counts as one
// its owner keeps; anyone else is refused by the usual permission rules.
TEST_F(ReplaceFileTest, AFileTheUserMayNotWriteIsRefusedAndLeftUntouched)
{
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        const fs::path target = folder / "kept.tnw";
        writeFileReplacing(target, "kept");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        try {
            writeFileReplacing(target, "lost");
            ADD_FAILURE() << "replaced a file with mode " << mode;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write \"" + target.string() + "\": Permission denied");
        }
        ::chmod(target.c_str(), 0600);
        // The mode was set to 0600 just above, because an owner other than root could not read
        // back a file with mode 0000.
        EXPECT_EQ(fileBytes(target), "kept");
        EXPECT_EQ(filesInFolder(), 1);
        fs::remove(target);
    }
}

TEST_F(ReplaceFileTest, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItIs)
{
    const fs::path pipe = folder / "pipe.tnw";
    // A plain open of a pipe for writing waits for a reader, and there is none here. A save that
    // opened the target before looking at its type would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    try {
        writeFileReplacing(pipe, "x");
        ADD_FAILURE() << "replaced a pipe";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot write \"" + pipe.string() + "\": not a regular file");
    }
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(ReplaceFileTest, NamesUpToTheFileSystemsLimitWork)
{
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 20);
    // With a limit of 255 bytes the names have 235, 254 and 255. A temporary name made by adding
    // to the target's name would no longer fit. The second save matters as well, since it replaces
    // an existing file.
    for (const long length : {nameMax - 20, nameMax - 1, nameMax}) {
        const std::string name = std::string(static_cast<size_t>(length) - 4, 'n') + ".tnw";
        writeFileReplacing(folder / name, "first");
        writeFileReplacing(folder / name, "second");
        EXPECT_EQ(fileBytes(folder / name), "second") << length << " bytes";
    }
    EXPECT_EQ(filesInFolder(), 3);
}

TEST_F(ReplaceFileTest, AFailedFlushCloseOrRenameLeavesTheOldFileAndNoTemporaryOne)
{
    const fs::path target = folder / "design.tnw";
    struct Case {
        const char* what;
        std::function<void()> arm;
        std::string reason;
    };
    const Case cases[] = {
        {"fsync", [] { failNextCall(FileFault::fsync, EIO); }, "Input/output error"},
        {"close", [] { failNextCall(FileFault::close, ENOSPC); }, "No space left on device"},
        // The target turns into a folder with something in it while the new
        // content is written: nothing can be renamed over that.
        {"rename",
         [&] {
             fs::remove(target);
             fs::create_directories(target / "inside");
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses remove_all because the rename case turns the target into a folder with content,
        // which a plain remove refuses.
        fs::remove_all(target);
        writeFileReplacing(target, "old");
        try {
            ReplaceFile file(target);
            file.write("new");
            // Armed after the write, so the failure falls into the commit, when the whole new
            // content already exists.
            c.arm();
            file.commit();
            ADD_FAILURE() << "a failed " << c.what << " was taken for success";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write \"" + target.string() + "\": " + c.reason);
        }
        // Disarms a fault that was not used up, so that it cannot hit a later call in this
        // process.
        failNextCall(FileFault::none, 0);
        // After the rename case the target is a folder, so there is no old content to compare.
        // That folder is then the one entry counted below.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(fileBytes(target), "old");
        }
        EXPECT_EQ(filesInFolder(), 1) << "the temporary file stays behind";
    }
}

namespace {

// The two ways a save makes its temporary file: anonymous, where the file
// system has O_TMPFILE, and named from the start where it has not.
struct TemporaryKind {
    const char* name;
    bool anonymous;
};
constexpr TemporaryKind temporaryKinds[] = {{"anonymous", true}, {"named", false}};

// Switches anonymous files off for the whole process when the kind is the named one. The
// destructor always allows them again and does not restore an earlier setting, so these scopes
// must not be nested.
class TemporaryKindScope {
public:
    explicit TemporaryKindScope(const TemporaryKind& kind) { refuseAnonymousFiles(!kind.anonymous); }
    ~TemporaryKindScope() { refuseAnonymousFiles(false); }
};

// Probes by making such a file: O_TMPFILE creates one without a name in the folder, and it is gone
// once the descriptor is closed. A failed open for whatever reason counts as no support, and the
// tests then leave out the anonymous kind.
bool hasAnonymousFiles(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Sets access and modification time alike. The ASSERT inside ends only this helper, not the test
// that calls it.
void setAge(const fs::path& path, std::time_t seconds)
{
    const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

TEST_F(ReplaceFileTest, WhileWritingTheTemporaryFileIsNoMoreReadableThanTheFileItReplaces)
{
    // With this umask a new file would usually get 0644, so the 0600 found below can only come
    // from the file being replaced.
    const UmaskScope mask(022);
    const fs::path target = folder / "private.tnw";
    writeFileReplacing(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    for (const TemporaryKind& kind : temporaryKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.anonymous && !hasAnonymousFiles(folder))
            continue;
        const TemporaryKindScope scope(kind);
        ReplaceFile file(target);
        file.write(kind.name);
        struct stat temporary {};
        // Asks through the descriptor, because an anonymous temporary file has no path that could
        // be examined.
        ASSERT_EQ(::fstat(file.descriptor(), &temporary), 0);
        EXPECT_EQ(temporary.st_mode & 0777, 0600u);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_EQ(modeOf(entry.path()) & 0077, 0u) << entry.path() << " is open to others";
        EXPECT_EQ(filesInFolder(), kind.anonymous ? 1 : 2) << "an anonymous file has no name before the commit";
        file.commit();
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(fileBytes(target), kind.name);
    }
}

// The process is killed mid-save, as kill -9 or a power cut would end it.
// An anonymous temporary file vanishes with it; a named one is removed by a
// later save in the folder once it is a day old, and not before: it might
// belong to a save still going on in another process.
TEST_F(ReplaceFileTest, ASaveKilledMidwayLeavesNothingBehindForLong)
{
    const fs::path target = folder / "design.tnw";
    for (const TemporaryKind& kind : temporaryKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.anonymous && !hasAnonymousFiles(folder))
            continue;
        writeFileReplacing(target, "old");
        const TemporaryKindScope scope(kind);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // The child writes, reports through the pipe and then pauses until it is killed, so it
        // never returns into the test framework. SIGKILL runs no destructors, which leaves
        // ReplaceFile no chance to tidy up.
        const pid_t saver = ::fork();
        if (saver == 0) {
            ReplaceFile file(target);
            file.write(std::string(1 << 20, 'x'));
            const char written = 1;
            (void)!::write(ready[1], &written, 1);
            ::pause();
            ::_exit(0);
        }
        char written = 0;
        // Blocks until the child has finished its write, so the kill cannot come before the
        // temporary file exists.
        ASSERT_EQ(::read(ready[0], &written, 1), 1);
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(fileBytes(target), "old");

        std::vector<fs::path> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path() != target)
                left.push_back(entry.path());
        ASSERT_EQ(left.size(), kind.anonymous ? 0u : 1u);
        if (left.empty())
            continue;
        setAge(left[0], 60 * 60);
        // Saves under another name, which shows that clearing leftovers goes by folder and not by
        // target.
        writeFileReplacing(folder / "other.tnw", "a save an hour later");
        EXPECT_TRUE(fs::exists(left[0])) << "may belong to a save still under way";
        // The extra 60 seconds put the age clearly past the limit, where an exact match would
        // leave the outcome to the comparison used.
        setAge(left[0], ReplaceFile::staleAfterSeconds + 60);
        writeFileReplacing(folder / "other.tnw", "a save a day later");
        EXPECT_FALSE(fs::exists(left[0]));
        // The search for leftovers takes every entry except the target, so this file has to go
        // before another kind is tried.
        fs::remove(folder / "other.tnw");
    }
}

TEST_F(ReplaceFileTest, OnlyTheSavesOwnTemporaryNamesAreEverRemoved)
{
    // Near misses of a temporary name: too short a suffix, capitals, nine characters instead of
    // eight, no leading dot, then ordinary names. design.tnw is listed because the save below
    // replaces it and it must still be there afterwards.
    const std::set<std::string> kept = {".tonalis1-abc", ".tonalis1-ABCD1234", ".tonalis1-abcd12345", "tonalis1-abcd1234",
                                        "notes.txt", "design.tnw"};
    for (const std::string& name : kept) {
        std::ofstream(folder / name) << name;
        // Ten times the age limit, so a file that survives does so because of its name and not
        // because it is too young.
        setAge(folder / name, 10 * ReplaceFile::staleAfterSeconds);
    }
    // This name has the right form and age, but it belongs to a folder, which must stay.
    fs::create_directory(folder / ".tonalis1-folder12");
    setAge(folder / ".tonalis1-folder12", 10 * ReplaceFile::staleAfterSeconds);
    // The only entry that fits in name, type and age, and so the only one missing from the
    // expected set.
    std::ofstream(folder / ".tonalis1-abcd1234") << "left over";
    setAge(folder / ".tonalis1-abcd1234", 10 * ReplaceFile::staleAfterSeconds);

    writeFileReplacing(folder / "design.tnw", "saved");
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    std::set<std::string> expected = kept;
    expected.insert(".tonalis1-folder12");
    EXPECT_EQ(names, expected);
}
