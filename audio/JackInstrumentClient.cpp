/*
 * Runs the live instrument as a JACK client, with its own output ports and MIDI input. open()
 * creates the client and ports, start() hands over the instrument and activates, and from then on
 * JACK's thread calls process() every period until close(). The caller's thread owns the client
 * handle and the ports; JACK's side reports the loss of the server only through the atomic
 * serverGone, which close() reads before it tears the client down.
 */
#include "JackInstrumentClient.h"

#include "LiveInstrument.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void ignoreJackMessage(const char*) {}

// The full names of the ports JACK lists for these flags, any client's.
std::vector<std::string> portNames(jack_client_t* client, const char* type, unsigned long flags)
{
    std::vector<std::string> names;
    // JACK returns null rather than an empty list when nothing matches, so the result is then an
    // empty vector. The names are copied because the array has to go back through jack_free.
    if (const char** ports = jack_get_ports(client, nullptr, type, flags)) {
        for (const char** each = ports; *each != nullptr; ++each)
            names.emplace_back(*each);
        jack_free(ports);
    }
    return names;
}

// Channel messages only: system messages and SysEx mean nothing to a voice.
bool isChannelMessage(const jack_midi_event_t& event)
{
    // The size is tested first, so an empty event's buffer is never read. A note-on such as 0x90
    // passes; a clock byte, 0xF8, does not.
    return event.size >= 1 && event.size <= 3 && event.buffer[0] >= 0x80 && event.buffer[0] < 0xF0;
}

}  // namespace

JackInstrumentClient::~JackInstrumentClient()
{
    close();
}

bool JackInstrumentClient::open(const std::string& name, std::string& reason)
{
    close();
    jack_set_error_function(ignoreJackMessage);
    jack_set_info_function(ignoreJackMessage);
    jack_status_t status{};
    // JACK may alter a name that is already taken, so the name actually given is asked for later,
    // in midiSources().
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        reason = (status & JackServerFailed) != 0 ? "no JACK server runs" : "the JACK server refused a client";
        return false;
    }
    left = jack_port_register(client, "out_0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    right = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    midiIn = jack_port_register(client, midiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (left == nullptr || right == nullptr || midiIn == nullptr) {
        // A failed open leaves no client behind, so client is null again, as before the call.
        close();
        reason = "the JACK server refused the program's ports";
        return false;
    }
    return true;
}

int JackInstrumentClient::rate() const
{
    return client != nullptr ? static_cast<int>(jack_get_sample_rate(client)) : 0;
}

bool JackInstrumentClient::start(LiveInstrument* played, std::string& reason)
{
    // Set before activation, since process() may run on JACK's thread before jack_activate
    // returns.
    instrument = played;
    serverGone.store(false);
    jack_set_process_callback(client, &JackInstrumentClient::process, this);
    jack_on_shutdown(client, &JackInstrumentClient::shutDown, this);
    if (jack_activate(client) != 0) {
        reason = "the JACK server would not run the program's client";
        return false;
    }
    // JACK connects the ports of active clients only, so this has to follow the activation.
    connectSpeakers();
    return true;
}

void JackInstrumentClient::connectSpeakers()
{
    const std::vector<std::string> speakers =
        portNames(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (speakers.empty())
        return;
    // One speaker only: both outputs to it would double the sound, so the second stays unconnected.
    jack_connect(client, jack_port_name(left), speakers[0].c_str());
    if (speakers.size() > 1)
        jack_connect(client, jack_port_name(right), speakers[1].c_str());
}

void JackInstrumentClient::close()
{
    if (client == nullptr)
        return;
    // With the server gone there is nothing left to deactivate, but the client handle must still
    // be closed to free it. The pointers are cleared only afterwards, when process() can no longer
    // run and use them.
    if (!serverGone.load())
        jack_deactivate(client);
    jack_client_close(client);
    client = nullptr;
    left = right = midiIn = nullptr;
    instrument = nullptr;
}

int JackInstrumentClient::process(jack_nframes_t frames, void* self)
{
    static_cast<JackInstrumentClient*>(self)->playPeriod(frames);
    return 0;
}

void JackInstrumentClient::playPeriod(jack_nframes_t frames)
{
    auto* mono = static_cast<float*>(jack_port_get_buffer(left, frames));
    void* midi = jack_port_get_buffer(midiIn, frames);
    // Each event reaches the voices at the start of the next piece mixed:
    // the period is mixed up to each event's frame, then on from there.
    jack_nframes_t done = 0;
    const jack_nframes_t count = jack_midi_get_event_count(midi);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, midi, i) != 0 || !isChannelMessage(event))
            continue;
        // Keeps every piece inside the period's buffer. With 256 frames and events at 0, 100 and
        // 100, the first is sent before any mixing, frames 0 to 99 are mixed, the other two are
        // sent together, and the last 156 frames are mixed after the loop.
        const jack_nframes_t at = std::min(event.time, frames);
        if (at > done) {
            instrument->process(mono + done, static_cast<int>(at - done));
            done = at;
        }
        instrument->send(LiveInstrument::Source::midiPort, event.buffer, event.size);
    }
    if (done < frames)
        instrument->process(mono + done, static_cast<int>(frames - done));
    std::memcpy(jack_port_get_buffer(right, frames), mono, sizeof(float) * frames);
}

void JackInstrumentClient::shutDown(void* self)
{
    // Runs on JACK's side, so it only sets the flag and leaves closing to the owner.
    static_cast<JackInstrumentClient*>(self)->serverGone.store(true);
}

std::string JackInstrumentClient::midiPortAddress() const
{
    return midiIn != nullptr ? jack_port_name(midiIn) : std::string();
}

std::vector<std::string> JackInstrumentClient::midiSources() const
{
    if (client == nullptr)
        return {};
    std::vector<std::string> sources = portNames(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    // The program's own ports are no source to listen to.
    const std::string own = std::string(jack_get_client_name(client)) + ":";
    // The colon in the prefix keeps other clients with a longer name: "Tonalis1:" does not match
    // "Tonalis10:out".
    std::erase_if(sources, [&](const std::string& name) { return name.starts_with(own); });
    return sources;
}

bool JackInstrumentClient::connectSource(const std::string& source, std::string& reason)
{
    if (client == nullptr) {
        reason = "no JACK server";
        return false;
    }
    const int result = jack_connect(client, source.c_str(), jack_port_name(midiIn));
    // EEXIST means the two ports are connected already, which is what the caller wanted.
    if (result == 0 || result == EEXIST)
        return true;
    reason = "\"" + source + "\" is gone";
    return false;
}

void JackInstrumentClient::disconnectSource(const std::string& source)
{
    if (client != nullptr && !source.empty())
        jack_disconnect(client, source.c_str(), jack_port_name(midiIn));
}
