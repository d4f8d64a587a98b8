// Run with no sound server and no sound card in reach (see CMakeLists.txt).

#include "AudioTestSupport.h"
#include "LoopPlayer.h"
#include "SoundIO.h"
#include "SoundPlayer.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Printed {
    std::string out;
    std::string err;
    double seconds = 0;
};

template <typename Action>
Printed printedBy(Action&& action)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Printed printed;
    printed.seconds = timed(action);
    std::fflush(stdout);
    std::fflush(stderr);
    printed.err = testing::internal::GetCapturedStderr();
    printed.out = testing::internal::GetCapturedStdout();
    return printed;
}

}  // namespace

TEST(NoServer, OpensFindNoDeviceQuietly)
{
    int outResult = -1;
    const Printed out = printedBy([&] { outResult = soundOutOpen(22050, 1, 22050); });
    EXPECT_EQ(outResult, 0);
    EXPECT_EQ(out.out, "soundOutOpen() : Couldn't find any audio outputs\n");
    EXPECT_EQ(out.err, "") << "the sound libraries' own noise";
    EXPECT_LT(out.seconds, 2.0);

    int inResult = -1;
    const Printed in = printedBy([&] { inResult = soundInOpen(22050, 1, 2205); });
    EXPECT_EQ(inResult, 0);
    EXPECT_EQ(in.out, "soundInOpen() : Couldn't find any audio inputs\n");
    EXPECT_EQ(in.err, "");
}

TEST(NoServer, PlayReturnsAtOnce)
{
    Wave1 wave(22050, 22050);
    const Printed printed = printedBy([&] { wave.play(32767); });
    EXPECT_EQ(printed.out, "soundOutOpen() : Couldn't find any audio outputs\n");
    EXPECT_EQ(printed.err, "");
    EXPECT_LT(printed.seconds, 0.5);
}

// A program whose standard output is a pipe or a file keeps what it prints
// in a buffer until it exits; a failure line must not wait for that, nor be
// lost when the program ends without flushing. The child here ends so.
TEST(NoServer, AFailureLineReachesAPipeAtOnce)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::fflush(stdout);  // nothing of ours may reach the child's copy
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);  // as for any pipe
        soundOutOpen(22050, 1, 22050);
        ::_exit(0);  // no flush at exit
    }
    ::close(ends[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(out, "soundOutOpen() : Couldn't find any audio outputs\n");
}

// A window shows why sound failed; every way of playing tells it in the
// module's words, besides the line it prints.
TEST(NoServer, EveryPlayerTellsItsCallerWhy)
{
    const std::string why = "Couldn't find any audio outputs";
    const Printed opened = printedBy([] { soundOutOpen(22050, 1, 22050); });
    EXPECT_EQ(soundOutFailure(), why);

    LoopPlayer loop;
    const Printed looped = printedBy([&] { EXPECT_FALSE(loop.start(std::vector<std::int16_t>(100), 22050)); });
    EXPECT_EQ(looped.out, "soundOutOpen() : " + why + "\n");
    EXPECT_EQ(soundOutFailure(), why);

    std::mutex lock;
    std::string told;
    std::atomic<int> calls{0};
    SoundPlayer player([&](const std::string& reason) {
        std::lock_guard<std::mutex> guard(lock);
        told = reason;
        ++calls;
    });
    const Printed played = printedBy([&] {
        player.play(std::vector<std::int16_t>(100), 22050);
        player.stop();  // waits for the player's thread
    });
    EXPECT_EQ(played.out, "soundOutOpen() : " + why + "\n");
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(told, why);
}
