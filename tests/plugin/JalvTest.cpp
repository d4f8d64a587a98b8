// The plugin as a musician meets it: jalv (Debian's LV2 host) runs it
// against a private JACK server on the dummy driver, a MIDI note is sent
// through RtMidi, and a JACK client of the test records what comes out.
//
// The server has a fixed name of its own, so that a run that dies reclaims
// its slot in JACK's registry the next time. jalv quits when its standard
// input ends, so the test holds a pipe open on it until it is done.

#include "NoteSampleMaker.h"
#include "Patch.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr char serverName[] = "tonalis1-lv2-test";
constexpr char jalvName[] = "tonalis1-lv2";
constexpr char keysName[] = "tonalis1-lv2-keys";
constexpr int rate = 48000;
constexpr int period = 512;
constexpr int note = 69;
constexpr float conversionPrecision = 1.0f / (1 << 24);

// A child process with its standard input on a pipe this side holds, and
// its output in a log file.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::string& log)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            id = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        input = ends[1];
    }
    ~Child() { stop(0s); }

    bool running() const { return id > 0 && waitpid(id, nullptr, WNOHANG) == 0; }

    // Ends its input (jalv quits on that); a child still there after
    // `grace` is ended with SIGTERM.
    void stop(std::chrono::milliseconds grace)
    {
        if (input >= 0)
            close(std::exchange(input, -1));
        if (id <= 0)
            return;
        for (auto waited = 0ms; waited < grace; waited += 50ms) {
            if (waitpid(id, nullptr, WNOHANG) == id) {
                id = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(id, SIGTERM);
        waitpid(id, nullptr, 0);
        id = -1;
    }

private:
    pid_t id = -1;
    int input = -1;
};

// A JACK client of the test that records one input port, and stamps each
// block with the server's frame time so that a late cycle shows as a gap.
class Recorder {
public:
    Recorder()
    {
        jack_status_t status;
        client = jack_client_open("tonalis1-lv2-recorder", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        samples.resize(static_cast<size_t>(rate) * 4);
        blockStarts.resize(samples.size() / period + 1);
        jack_set_process_callback(client, process, this);
        jack_set_xrun_callback(client, xrun, this);
        jack_activate(client);
    }
    ~Recorder()
    {
        if (client != nullptr) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    jack_client_t* jack() const { return client; }

    void start()
    {
        recorded.store(0);
        blocks.store(0);
        xruns.store(0);
        recording.store(true);
    }
    void stop() { recording.store(false); }
    std::size_t frames() const { return recorded.load(); }
    void waitFor(std::size_t frames) const
    {
        for (int i = 0; i < 1000 && recorded.load() < frames; ++i)
            std::this_thread::sleep_for(10ms);
    }
    std::vector<float> take() const { return {samples.begin(), samples.begin() + static_cast<long>(frames())}; }

    // Whether every block followed the one before without a gap.
    // Whether every cycle came in time: no xrun, and each block followed
    // the one before without a gap.
    bool intact() const
    {
        if (xruns.load() > 0)
            return false;
        for (std::size_t b = 1; b < blocks.load(); ++b)
            if (blockStarts[b] - blockStarts[b - 1] != period)
                return false;
        return true;
    }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto& recorder = *static_cast<Recorder*>(self);
        if (!recorder.recording.load())
            return 0;
        const std::size_t at = recorder.recorded.load();
        if (at + frames > recorder.samples.size())
            return 0;
        const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder.port, frames));
        std::copy_n(in, frames, recorder.samples.begin() + static_cast<long>(at));
        const std::size_t block = recorder.blocks.load();
        recorder.blockStarts[block] = jack_last_frame_time(recorder.client);
        recorder.blocks.store(block + 1);
        recorder.recorded.store(at + frames);
        return 0;
    }
    static int xrun(void* self)
    {
        ++static_cast<Recorder*>(self)->xruns;
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::vector<float> samples;
    std::vector<jack_nframes_t> blockStarts;
    std::atomic<bool> recording{false};
    std::atomic<std::size_t> recorded{0};
    std::atomic<std::size_t> blocks{0};
    std::atomic<int> xruns{0};
};

bool waitForPort(jack_client_t* client, const std::string& name)
{
    for (int i = 0; i < 200; ++i) {
        if (jack_port_by_name(client, name.c_str()) != nullptr)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// A client's ports appear before it is activated, and JACK refuses to
// connect the ports of an inactive client: try again for a while.
bool connectWhenActive(jack_client_t* client, const std::string& source, const std::string& destination)
{
    for (int i = 0; i < 100; ++i) {
        if (jack_connect(client, source.c_str(), destination.c_str()) == 0)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool waitForServer()
{
    for (int i = 0; i < 100; ++i) {
        jack_status_t status;
        if (jack_client_t* probe = jack_client_open("tonalis1-lv2-probe", JackNoStartServer, &status)) {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

struct Take {
    std::vector<float> recording;
    std::size_t noteOffFrame = 0;
    bool intact = false;
};

// Records from just before the note-on to well after the note-off.
Take playTheNote(Recorder& recorder)
{
    RtMidiOut keys(RtMidi::UNIX_JACK, keysName);
    keys.openVirtualPort("out");
    Take take;
    if (!connectWhenActive(recorder.jack(), std::string(keysName) + ":out", std::string(jalvName) + ":control"))
        return take;
    recorder.start();
    recorder.waitFor(rate / 10);
    const unsigned char on[] = {0x90, note, 127};
    keys.sendMessage(on, 3);
    recorder.waitFor(rate / 2);
    take.noteOffFrame = recorder.frames();
    const unsigned char off[] = {0x80, note, 0};
    keys.sendMessage(off, 3);
    recorder.waitFor(take.noteOffFrame + rate / 5);
    recorder.stop();
    take.recording = recorder.take();
    take.intact = recorder.intact();
    // RtMidi frees its queue before it closes its JACK client: close first, wait, then let it go.
    keys.closePort();
    std::this_thread::sleep_for(200ms);
    return take;
}

// What is wrong with the take, or "" when it holds the note as rendered,
// from the start of a cycle to its note-off and then its release.
std::string faultIn(const Take& take, const std::vector<float>& expected)
{
    const auto first = std::find_if(take.recording.begin(), take.recording.end(), [](float x) { return x != 0.0f; });
    if (first == take.recording.end())
        return "the note was not heard";
    // Events reach the plugin at the start of a cycle, so the note starts on a block boundary.
    const std::size_t onset = static_cast<std::size_t>(first - take.recording.begin()) / period * period;
    const std::size_t held = std::min(take.noteOffFrame, take.recording.size()) - onset;
    if (held < static_cast<std::size_t>(rate / 4))
        return "the note came " + std::to_string(onset) + " frames after the recording started, too late";
    for (std::size_t k = 0; k < held - 2 * period; ++k)
        if (!(std::fabs(take.recording[onset + k] - expected[k]) <= conversionPrecision))
            return "frame " + std::to_string(k) + " of the note is " + std::to_string(take.recording[onset + k]) +
                   ", not " + std::to_string(expected[k]);
    // Released within the default 30 ms, after the cycle the note-off waits for.
    const std::size_t silentFrom = take.noteOffFrame + 2 * period + static_cast<std::size_t>(0.03 * rate);
    if (silentFrom >= take.recording.size() ||
        !std::all_of(take.recording.begin() + static_cast<long>(silentFrom), take.recording.end(),
                     [](float x) { return x == 0.0f; }))
        return "not silent 30 ms after the note-off";
    return "";
}

}  // namespace

TEST(PluginInJalv, AMidiNoteSentThroughJackComesOutAsTheRenderedNote)
{
    setenv("JACK_DEFAULT_SERVER", serverName, 1);
    jack_set_error_function([](const char*) {});  // "cannot connect" while the server starts
    jack_set_info_function([](const char*) {});
    setenv("LV2_PATH", TONALIS1_LV2_DIR, 1);
    const std::string logs = ::testing::TempDir();
    Child server({"jackd", "-n", serverName, "-d", "dummy", "-r", std::to_string(rate), "-p", std::to_string(period)},
                 logs + "tonalis1-lv2-jackd.log");
    ASSERT_TRUE(waitForServer()) << "no JACK server " << serverName << "; see " << logs << "tonalis1-lv2-jackd.log";
    std::optional<Child> jalv;
    jalv.emplace(std::vector<std::string>{"jalv", "-x", "-n", jalvName, "https://tonalis.org/plugins/tonalis1"},
                 logs + "tonalis1-lv2-jalv.log");
    {
        Recorder recorder;
        ASSERT_NE(recorder.jack(), nullptr);
        ASSERT_TRUE(waitForPort(recorder.jack(), std::string(jalvName) + ":out"))
            << "jalv did not start; see " << logs << "tonalis1-lv2-jalv.log";
        ASSERT_TRUE(connectWhenActive(recorder.jack(), std::string(jalvName) + ":out", "tonalis1-lv2-recorder:in"));

        // A late cycle on a busy machine may spoil a take: then it is taken
        // again. A take without one must be right.
        const std::vector<float> expected = makeNoteSample(noteDesignOf(seriesPatch(220.0f)), note, rate, 0)->samples;
        std::string fault;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const Take take = playTheNote(recorder);
            fault = faultIn(take, expected);
            if (fault.empty() || take.intact)
                break;
        }
        EXPECT_EQ(fault, "");

        // Clients first; the server once it has dropped jalv's ports.
        jalv->stop(5s);
        for (int i = 0; i < 50 && jack_port_by_name(recorder.jack(), (std::string(jalvName) + ":out").c_str()); ++i)
            std::this_thread::sleep_for(100ms);
    }
    jalv.reset();
    server.stop(0s);
}
