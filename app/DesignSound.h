#pragma once

// Keeps the two sounds, mixWave and outWave, in step with the design shown.
// A state whose mix is ready puts it in place at once. Any other has its mix
// rendered from a copy of its design on a worker thread, so the window goes
// on living meanwhile; a render that is done within a moment is simply
// waited for, and one of a few milliseconds is done on the window's thread.
// A newer state replaces a render still running. An edit that keeps the
// first partials as they were starts from a saved running sum.

#include "BackgroundJob.h"
#include "DesignState.h"
#include "SavedRunningSums.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class DesignSound {
public:
    struct Job;

    // `soundChanged` runs whenever outWave has taken a new sound,
    // `showActivity` with the progress of a render ("" once it is over).
    DesignSound(std::function<void()> soundChanged, std::function<void(const wxString&)> showActivity);
    ~DesignSound();

    // Makes mixWave and outWave the sound of `state`, whose design the sound
    // model holds now, at once or once its mix has been rendered (a mix of a
    // few milliseconds' work is rendered at once, here). With `mayRender`
    // false a mix that is not ready is left for a later show().
    void show(const std::shared_ptr<DesignState>& state, bool mayRender = true);
    bool isRendering() const { return jobs.current() != nullptr; }
    // How far the render on its way has come, 0 to 1.
    double renderProgress() const;
    // Stops the render on its way; the sounds stay as they are.
    void cancel();

    // How long show() waits for a render before leaving it to finish on its own.
    static constexpr int momentMilliseconds = 100;

private:
    // Whether the state's mix renders in a few milliseconds: then it is
    // rendered at once on the window's thread.
    static bool isQuick(const DesignState& state);
    void renderHere(const std::shared_ptr<DesignState>& state);
    std::unique_ptr<Job> jobFor(const std::shared_ptr<DesignState>& state);
    void finish(long serial);
    void install(const DesignState& state);

    std::function<void()> soundChanged;
    std::shared_ptr<DesignState> shown;
    // Running sums of earlier renders, so that an edit renders only the
    // partials from its first change on (bounded: SavedRunningSums.h).
    SavedRunningSums sums;
    BackgroundJob<Job> jobs;  // after the sums, which its job reads
};
