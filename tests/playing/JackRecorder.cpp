/*
 * Runs a JACK client whose process callback works on JACK's own thread while the calling thread
 * steers it through atomics. start sizes the buffers and raises recording, process fills them
 * cycle by cycle and lowers the flag once they are full, and finish polls the recorded count.
 * sendAt parks a message in a slot that sendDue empties during a later cycle. Apart from
 * connected, rate and the destructor, the methods expect that the client was opened.
 */
#include "JackRecorder.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <thread>

JackRecorder::JackRecorder(const std::string& clientName, int channels)
    : samples(static_cast<std::size_t>(std::max(channels, 1)))
{
    client = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    for (int channel = 0; channel < std::max(channels, 1); ++channel) {
        const std::string name = channel == 0 ? "in" : "in_" + std::to_string(channel + 1);
        inputs.push_back(jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Callbacks go in before activation, as JACK requires, and after the ports exist, so the first
    // cycle already finds every input and midiOut.
    jack_set_process_callback(client, &JackRecorder::process, this);
    jack_set_xrun_callback(client, &JackRecorder::xrun, this);
    jack_activate(client);
}

JackRecorder::~JackRecorder()
{
    if (client != nullptr) {
        // Stops the callbacks before the members they use are destroyed.
        jack_deactivate(client);
        jack_client_close(client);
    }
}

int JackRecorder::rate() const
{
    return client != nullptr ? static_cast<int>(jack_get_sample_rate(client)) : 0;
}

std::string JackRecorder::inputName(int channel) const
{
    return jack_port_name(inputs[static_cast<std::size_t>(channel)]);
}

std::vector<std::string> JackRecorder::portNames() const
{
    std::vector<std::string> names;
    // JACK returns a null-terminated array, or null when there is no port; the array is the
    // caller's to release with jack_free.
    if (const char** ports = jack_get_ports(client, nullptr, nullptr, 0)) {
        for (const char** each = ports; *each != nullptr; ++each)
            names.emplace_back(*each);
        jack_free(ports);
    }
    return names;
}

std::vector<std::string> JackRecorder::connectionsOf(const std::string& name) const
{
    std::vector<std::string> names;
    jack_port_t* port = jack_port_by_name(client, name.c_str());
    if (port == nullptr)
        return names;
    if (const char** connected = jack_port_get_all_connections(client, port)) {
        for (const char** each = connected; *each != nullptr; ++each)
            names.emplace_back(*each);
        jack_free(connected);
    }
    return names;
}

bool JackRecorder::connect(const std::string& from, const std::string& to)
{
    const int result = jack_connect(client, from.c_str(), to.c_str());
    return result == 0 || result == EEXIST;
}

int JackRecorder::process(jack_nframes_t frames, void* self)
{
    auto& recorder = *static_cast<JackRecorder*>(self);
    const jack_nframes_t first = jack_last_frame_time(recorder.client);
    // A cycle must begin where the last one ended; the very first has nothing to be compared with.
    // This also runs between takes, so start clears the flag.
    if (recorder.haveFrame && first != recorder.nextFrame)
        recorder.late.store(true);
    recorder.nextFrame = first + frames;
    recorder.haveFrame = true;
    recorder.framesRun.fetch_add(frames);
    recorder.sendDue(first, frames);
    if (!recorder.recording.load(std::memory_order_acquire))
        return 0;
    const std::size_t done = recorder.recorded.load(std::memory_order_relaxed);
    if (done == 0)
        recorder.takeStart.store(first);
    // The last cycle is cut to what the take still needs: with 1000 frames asked for and cycles of
    // 256, the fourth copies 232.
    const std::size_t n = std::min<std::size_t>(frames, recorder.takeFrames - done);
    for (std::size_t channel = 0; channel < recorder.inputs.size(); ++channel) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder.inputs[channel], frames));
        std::copy_n(in, n, recorder.samples[channel].data() + done);
    }
    // Published after the copy, so that a thread which reads this count with acquire also sees the
    // samples it covers.
    recorder.recorded.store(done + n, std::memory_order_release);
    if (done + n == recorder.takeFrames)
        recorder.recording.store(false, std::memory_order_release);
    return 0;
}

void JackRecorder::sendDue(jack_nframes_t first, jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(midiOut, frames);
    jack_midi_clear_buffer(buffer);
    // Events go into the buffer in the order of their frames.
    for (jack_nframes_t offset = 0; offset < frames; ++offset)
        for (TimedMessage& message : timed) {
            if (!message.waiting.load(std::memory_order_acquire))
                continue;
            // The signed difference stays right when the frame counter wraps. With first at 1000
            // and 256 frames, a message for 1100 goes out at offset 100 and one for 990 at offset
            // 0; one for 1300 keeps waiting, and is 44 into the next cycle.
            const auto due = static_cast<std::int32_t>(message.frame - first);
            if (std::max(due, 0) != static_cast<std::int32_t>(offset))
                continue;
            jack_midi_event_write(buffer, offset, message.bytes.data(), message.bytes.size());
            message.waiting.store(false, std::memory_order_release);
        }
}

jack_nframes_t JackRecorder::frameNow() const
{
    return jack_frame_time(client);
}

std::string JackRecorder::midiOutputName() const
{
    return jack_port_name(midiOut);
}

void JackRecorder::sendAt(jack_nframes_t frame, std::array<unsigned char, 3> message)
{
    for (TimedMessage& slot : timed)
        if (!slot.waiting.load(std::memory_order_acquire)) {
            slot.frame = frame;
            slot.bytes = message;
            // Set last, so that sendDue never reads a half-written slot. When no slot is free, the
            // message is dropped.
            slot.waiting.store(true, std::memory_order_release);
            return;
        }
}

int JackRecorder::xrun(void* self)
{
    static_cast<JackRecorder*>(self)->late.store(true);
    return 0;
}

void JackRecorder::start(std::size_t frames)
{
    recording.store(false);
    for (std::vector<float>& take : samples)
        take.assign(frames, 0.0f);
    takeFrames = frames;
    recorded.store(0);
    late.store(false);
    // Raised last: process reads it with acquire and then sees the new buffers, takeFrames and a
    // count of zero.
    recording.store(true, std::memory_order_release);
}

bool JackRecorder::finish()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorded.load(std::memory_order_acquire) < takeFrames) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void JackRecorder::waitFrames(std::size_t frames)
{
    // framesRun grows in every cycle, with or without a take. On reaching the deadline this
    // returns without telling the caller.
    const std::uint64_t until = framesRun.load() + frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (framesRun.load() < until && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
