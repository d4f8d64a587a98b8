#include "DesignSound.h"

#include "List.h"
#include "Wave1.h"

#include <algorithm>

DesignSound::DesignSound(std::function<void()> soundChanged) : soundChanged(std::move(soundChanged))
{
}

void DesignSound::show(const std::shared_ptr<DesignState>& state)
{
    if (!state->mix->ready)
        renderMix(*state->mix);
    install(*state);
}

void DesignSound::renderMix(RenderedMix& mix)
{
    mixWave.clear();
    mixWave.renderAll(partials);
    mix.samples.assign(mixWave.data.get(), mixWave.data.get() + mixWave.count);
    mix.ready = true;
}

void DesignSound::install(const DesignState& state)
{
    const RenderedMix& mix = *state.mix;
    std::copy_n(mix.samples.begin(), std::min<size_t>(mix.samples.size(), static_cast<size_t>(mixWave.count)),
                mixWave.data.get());
    outWave.copyFrom(mixWave);
    if (state.enveloped)
        outWave.applyTimeEnvelope(mixWave);
    if (soundChanged)
        soundChanged();
}
