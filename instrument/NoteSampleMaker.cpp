#include "NoteSampleMaker.h"

#include "Resampler.h"
#include "Wave1.h"

#include <span>

std::unique_ptr<NoteSample> makeNoteSample(const NoteDesign& design, int note, int rate, long designId,
                                           const RenderOptions& options)
{
    Wave1 sound;
    if (!renderNote(design, note, sound, options))
        return nullptr;
    auto sample = std::make_unique<NoteSample>();
    sample->note = note;
    sample->designId = designId;
    sample->rate = rate;
    sample->samples = resampleSound(std::span<const float>(sound.data.get(), static_cast<size_t>(sound.count)),
                                    sound.rate, rate);
    return sample;
}
