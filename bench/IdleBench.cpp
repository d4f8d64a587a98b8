// What the window costs while nothing happens, with a JACK server running:
// the program started as a musician starts it (no file, Play Keys off), left
// alone until its instrument and MIDI port are up, then its threads'
// processor time measured over a few seconds, from the kernel's count of each
// thread's running time (/proc/PID/task/*/schedstat).
//
//   make bench   (runs this on a virtual display against a private JACK
//                 server on the dummy driver, 48,000 Hz, 1,024-frame periods)
//
// Goal: the window's threads together at most 3 ms of processor time per
// second. The counters give the whole (cpu_ms_per_s), the part of the
// threads that JACK runs every period (the instrument's sound and the MIDI
// port, jack_ms_per_s) and the rest (window_ms_per_s). For comparison, the
// same for jack_midi_dump, a JACK client whose process callback does next to
// nothing: what a client costs this machine at this period, whatever it does.
// The window has one JACK client, holding the instrument's sound and its MIDI
// port, so its share stays near that.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Time for the program to come up, open its MIDI port and start its sound.
constexpr auto settling = std::chrono::seconds(4);
constexpr double measuredSeconds = 5.0;

struct ThreadTimes {
    double realTime = 0.0;  // seconds run by threads with a real-time policy (JACK's)
    double other = 0.0;
};

// Field 41 of /proc/PID/task/TID/stat: the scheduling policy, 0 for the
// ordinary one. JACK gives its process threads a real-time one.
bool isRealTime(const fs::path& task)
{
    std::ifstream stat(task / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return false;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    for (int i = 3; i <= 41 && fields >> field; ++i)
        if (i == 41)
            return field != "0";
    return false;
}

ThreadTimes timesOf(pid_t pid)
{
    ThreadTimes times;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0.0;
        if (!(schedstat >> nanoseconds))
            continue;
        (isRealTime(task.path()) ? times.realTime : times.other) += nanoseconds * 1e-9;
    }
    return times;
}

pid_t start(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

void measureIdle(benchmark::State& state, const std::vector<std::string>& command)
{
    const pid_t pid = start(command);
    if (pid < 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::this_thread::sleep_for(settling);
    double realTime = 0.0, other = 0.0, seconds = 0.0;
    for (auto _ : state) {
        const ThreadTimes before = timesOf(pid);
        const auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(measuredSeconds));
        const ThreadTimes after = timesOf(pid);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        state.SetIterationTime(elapsed);
        realTime += after.realTime - before.realTime;
        other += after.other - before.other;
        seconds += elapsed;
    }
    stop(pid);
    state.counters["cpu_ms_per_s"] = 1000.0 * (realTime + other) / seconds;
    state.counters["jack_ms_per_s"] = 1000.0 * realTime / seconds;
    state.counters["window_ms_per_s"] = 1000.0 * other / seconds;
}

void BM_IdleWindowWithJack(benchmark::State& state)
{
    // A home of its own, so no settings or recent files of the user's apply.
    const fs::path home = fs::temp_directory_path() / ("tonalis1-idle-bench-" + std::to_string(getpid()));
    fs::create_directories(home / ".config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    measureIdle(state, {WINDOW_PROGRAM});
    std::error_code error;
    fs::remove_all(home, error);
}
BENCHMARK(BM_IdleWindowWithJack)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

void BM_IdleBareJackClient(benchmark::State& state)
{
    measureIdle(state, {"/usr/bin/jack_midi_dump"});
}
BENCHMARK(BM_IdleBareJackClient)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
