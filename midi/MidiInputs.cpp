/*
 * Carries MIDI messages from RtMidi's callbacks into the live instrument along two routes, one for
 * the own port and one for the listened source. Each route lives on the heap, so the address
 * RtMidi keeps as user data stays put while inputs come and go. When a JACK client is set,
 * listening and naming go through it and no RtMidi input is held. Both ways of opening begin with
 * a full close, so the two never overlap.
 */
#include "MidiInputs.h"

#include "MidiSystems.h"

#include <rtmidi/RtMidi.h>

#include <cstdlib>

// One input's way into the instrument.
struct MidiInputs::Route {
    // Stored by the owner and loaded in RtMidi's callback, hence atomic; null drops messages.
    std::atomic<LiveInstrument*> instrument{nullptr};
    LiveInstrument::Source source;
};

namespace {

void deliver(double, std::vector<unsigned char>* message, void* userData)
{
    auto& route = *static_cast<MidiInputs::Route*>(userData);
    // Loaded once, so the null test and the send use the same pointer even if setInstrument() runs
    // in between.
    LiveInstrument* instrument = route.instrument.load(std::memory_order_acquire);
    if (instrument != nullptr && message != nullptr && !message->empty())
        instrument->send(route.source, message->data(), message->size());
}

// An input on `api`, or null with the reason when the system is not there.
std::unique_ptr<RtMidiIn> makeInput(RtMidi::Api api, const std::string& client, std::string& reason)
{
    try {
        auto input = std::make_unique<RtMidiIn>(api, client);
        // Only channel messages matter; RtMidi drops the rest for us.
        input->ignoreTypes(true, true, true);
        return input;
    } catch (const RtMidiError& error) {
        reason = error.getMessage();
        return nullptr;
    }
}

}  // namespace

MidiInputs::MidiInputs()
    : portRoute(std::make_unique<Route>()), connectionRoute(std::make_unique<Route>())
{
    portRoute->source = LiveInstrument::Source::midiPort;
    connectionRoute->source = LiveInstrument::Source::midiConnection;
}

MidiInputs::~MidiInputs()
{
    // Members die in reverse order, so without this the routes would go before the RtMidi inputs
    // whose callbacks still point at them.
    close();
}

void MidiInputs::setInstrument(LiveInstrument* instrument)
{
    portRoute->instrument.store(instrument, std::memory_order_release);
    connectionRoute->instrument.store(instrument, std::memory_order_release);
}

bool MidiInputs::open(const std::string& clientName, const std::string& portName, std::string& reason)
{
    close();
    // Looking for a JACK server must not start one.
    setenv("JACK_NO_START_SERVER", "1", 0);
    std::string why;
    // JACK comes first; ALSA gets its turn when no JACK server answers or when opening the JACK
    // input or port fails.
    for (RtMidi::Api candidate : {RtMidi::UNIX_JACK, RtMidi::LINUX_ALSA}) {
        if (!(candidate == RtMidi::UNIX_JACK ? jackServerRuns() : alsaSequencerExists()))
            continue;
        std::unique_ptr<RtMidiIn> input = makeInput(candidate, clientName, why);
        if (input == nullptr)
            continue;
        try {
            // Set before the port opens, so even the first message goes to deliver() and not to
            // RtMidi's own queue.
            input->setCallback(deliver, portRoute.get());
            input->openVirtualPort(portName);
        } catch (const RtMidiError& error) {
            why = error.getMessage();
            continue;
        }
        // The members change only after success; a failed input is destroyed on leaving its turn
        // of the loop, so isOpen() stays false.
        port = std::move(input);
        api = candidate;
        client = clientName;
        portLabel = portName;
        return true;
    }
    reason = "no MIDI system: neither a JACK server nor the ALSA sequencer is running";
    return false;
}

void MidiInputs::useJackPort(JackInstrumentClient& instrumentClient)
{
    close();
    jack = &instrumentClient;
}

std::string MidiInputs::systemName() const
{
    if (jack != nullptr)
        return "JACK";
    if (port == nullptr)
        return {};
    return api == RtMidi::UNIX_JACK ? "JACK" : "ALSA sequencer";
}

std::string MidiInputs::portAddress() const
{
    if (jack != nullptr)
        return jack->midiPortAddress();
    if (port == nullptr)
        return {};
    return client + ":" + portLabel;
}

std::vector<std::string> MidiInputs::sources()
{
    if (jack != nullptr)
        return jack->midiSources();
    std::vector<std::string> names;
    if (port == nullptr)
        return names;
    // An RtMidi error ends the listing early, and the names gathered until then are still
    // returned.
    try {
        const unsigned count = port->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = port->getPortName(i);
            // Our own port is no source to listen to.
            if (name.find(client) == std::string::npos)
                names.push_back(name);
        }
    } catch (const RtMidiError&) {
    }
    return names;
}

bool MidiInputs::listenTo(const std::string& source, std::string& reason)
{
    // The old source goes first, so a failure below leaves nothing listened to.
    stopListening();
    if (jack != nullptr) {
        if (!jack->connectSource(source, reason))
            return false;
        listened = source;
        return true;
    }
    if (port == nullptr) {
        reason = "no MIDI system";
        return false;
    }
    // Uses the system the own port opened on, since names from sources() have meaning only there.
    std::unique_ptr<RtMidiIn> input = makeInput(static_cast<RtMidi::Api>(api), client + " source", reason);
    if (input == nullptr)
        return false;
    try {
        // The name is looked up afresh because port numbers can shift as devices come and go; the
        // first match wins.
        const unsigned count = input->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (input->getPortName(i) == source) {
                input->setCallback(deliver, connectionRoute.get());
                input->openPort(i, "source");
                connection = std::move(input);
                listened = source;
                return true;
            }
        reason = "\"" + source + "\" is gone";
    } catch (const RtMidiError& error) {
        reason = error.getMessage();
    }
    return false;
}

void MidiInputs::stopListening()
{
    if (jack != nullptr)
        jack->disconnectSource(listened);
    if (connection != nullptr) {
        connection->closePort();
        connection.reset();
    }
    // Cleared last, as the JACK disconnection above needs the name.
    listened.clear();
}

void MidiInputs::close()
{
    // Must come before `jack` is cleared, or the source would stay connected to the client's port.
    stopListening();
    jack = nullptr;
    if (port != nullptr) {
        port->closePort();
        port.reset();
    }
}
