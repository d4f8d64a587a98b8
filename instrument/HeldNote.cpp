/*
 * Plays one note through a private VoiceEngine, first held and then released, into a single
 * buffer.
 */
#include "HeldNote.h"

#include "VoiceEngine.h"

#include <cmath>

Wave1 playHeldNote(const NoteSample& sample, double holdSeconds, double releaseSeconds, int velocity)
{
    const auto held = static_cast<int>(std::lround(holdSeconds * sample.rate));
    // The extra sample is rendered even for a release of 0. At 48000 Hz, 0.5 s held and 0.1 s
    // released make 24000 + 4801 = 28801 samples.
    const auto released = static_cast<int>(std::lround(releaseSeconds * sample.rate)) + 1;
    VoiceEngine engine(sample.rate);
    engine.setReleaseSeconds(releaseSeconds);
    // The engine takes up the sample's own design before the sample is installed, the order
    // LiveInstrument::process() keeps too.
    engine.startDesign(sample.designId);
    engine.install(&sample);
    engine.noteOn(sample.note, velocity);
    Wave1 sound(held + released, sample.rate);
    engine.render(sound.data.get(), held);
    engine.noteOff(sample.note);
    engine.render(sound.data.get() + held, released);
    // The returned samples are not deleted, since this one belongs to the caller.
    engine.surrender();
    return sound;
}
