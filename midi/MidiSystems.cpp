/*
 * Tells whether each MIDI system can be reached by opening a brief connection and closing it at
 * once.
 */
#include "MidiSystems.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

void ignoreJackMessage(const char*) {}
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool jackServerRuns()
{
    // These handlers are process-wide and stay in place after the probe, so JACK's later messages
    // are swallowed too.
    jack_set_error_function(ignoreJackMessage);
    jack_set_info_function(ignoreJackMessage);
    jack_client_t* probe = jack_client_open("Tonalis1 probe", JackNoStartServer, nullptr);
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

bool alsaSequencerExists()
{
    snd_lib_error_set_handler(ignoreAlsaError);
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, 0) < 0)
        return false;
    snd_seq_close(sequencer);
    return true;
}
