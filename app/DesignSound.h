#pragma once

// Keeps the two sounds, mixWave and outWave, in step with the design shown:
// a state whose mix is ready puts it in place at once; any other has its mix
// rendered first.

#include "DesignState.h"

#include <functional>
#include <memory>

class DesignSound {
public:
    // `soundChanged` runs on the user-interface thread whenever outWave has
    // taken a new sound.
    explicit DesignSound(std::function<void()> soundChanged);

    // Makes mixWave and outWave the sound of `state`, whose design the sound
    // model holds now.
    void show(const std::shared_ptr<DesignState>& state);

private:
    void renderMix(RenderedMix& mix);
    void install(const DesignState& state);

    std::function<void()> soundChanged;
};
