#include "DesignSound.h"

#include "PartialRenderer.h"
#include "RenderProgress.h"
#include "SoundModel.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

// One render of one mix, from a copy of the design: on its own thread, or at
// once on the window's thread for a mix of a few milliseconds.
struct DesignSound::Job {
    std::shared_ptr<RenderedMix> target;
    SavedRunningSums* sums = nullptr;  // the owner's, used by one job at a time
    std::vector<Partial> partials;
    std::vector<float> pitchRatio;
    std::vector<float> envAmp;
    LevelTotals levels;
    int count = 0;
    int rate = 0;

    RenderProgress progress;
    std::vector<float> samples;  // the normalised mix, once rendered
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;       // under the lock

    // The normalised mix into `samples`; false when cancelled.
    bool render(RenderProgress* watch)
    {
        Wave1 mix(count, rate);
        if (!renderMix(mix, tonesOf(partials, envAmp), pitchRatio, *sums, {0, watch}))
            return false;
        mix.normaliseBy(levels.sum, levels.max);
        samples.assign(mix.data.get(), mix.data.get() + mix.count);
        return true;
    }

    // On the worker thread: true, to be reported, unless cancelled.
    bool run()
    {
        // Below the window and the sound, and so are the threads the render
        // starts: a render may take both cores, but never from them. (Not in
        // render(), which a quick render runs on the window's own thread.)
        lowerThisThreadsPriority();
        const bool rendered = render(&progress);
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        done.notify_all();
        return rendered;
    }
};

DesignSound::DesignSound(std::function<void()> soundChanged, std::function<void(const wxString&)> showActivity)
    : soundChanged(std::move(soundChanged)),
      jobs("Rendering", std::move(showActivity), [this](long serial) { finish(serial); })
{
}

DesignSound::~DesignSound()
{
    cancel();
}

void DesignSound::show(const std::shared_ptr<DesignState>& state, bool mayRender)
{
    shown = state;
    if (state->mix->ready) {
        cancel();
        install(*state);
        return;
    }
    if (!mayRender)
        return;
    Job* job = jobs.current();
    if (isQuick(*state) && (job == nullptr || job->target != state->mix)) {
        renderHere(state);
        return;
    }
    // A render of this very mix is on its way already (an edit of the time
    // envelope while the partials render, say): it serves this state too.
    if (job == nullptr || job->target != state->mix) {
        jobs.start(jobFor(state));
        job = jobs.current();
    }
    std::unique_lock<std::mutex> guard(job->lock);
    if (job->done.wait_for(guard, std::chrono::milliseconds(momentMilliseconds), [job] { return job->finished; })) {
        guard.unlock();
        finish(jobs.currentSerial());
        return;
    }
    guard.unlock();
    jobs.keepShowingProgress();
}

bool DesignSound::isQuick(const DesignState& state)
{
    // Samples times partials: a few milliseconds' rendering, less than
    // starting a worker and waiting for it to be scheduled on a busy machine.
    constexpr double quickWork = 4.0e6;
    return static_cast<double>(mixWave.count) * static_cast<double>(state.design.partials.size()) < quickWork;
}

void DesignSound::renderHere(const std::shared_ptr<DesignState>& state)
{
    cancel();
    const std::unique_ptr<Job> here = jobFor(state);
    here->render(nullptr);
    state->mix->samples = std::move(here->samples);
    state->mix->ready = true;
    install(*state);
}

std::unique_ptr<DesignSound::Job> DesignSound::jobFor(const std::shared_ptr<DesignState>& state)
{
    auto made = std::make_unique<Job>();
    made->target = state->mix;
    made->sums = &sums;
    made->partials = state->design.partials;
    made->pitchRatio = pitchRatiosOf(state->design);
    made->envAmp = state->design.envelope;
    made->levels = levelTotals(made->partials);
    made->count = mixWave.count;
    made->rate = mixWave.rate;
    return made;
}

void DesignSound::finish(long serial)
{
    const std::unique_ptr<Job> done = jobs.take(serial);
    if (done == nullptr)
        return;  // replaced or cancelled since
    done->target->samples = std::move(done->samples);
    done->target->ready = true;
    if (shown != nullptr && shown->mix == done->target)
        install(*shown);
}

void DesignSound::cancel()
{
    jobs.cancel();
}

double DesignSound::renderProgress() const
{
    return jobs.fraction();
}

void DesignSound::install(const DesignState& state)
{
    const RenderedMix& mix = *state.mix;
    std::copy_n(mix.samples.begin(), std::min<size_t>(mix.samples.size(), static_cast<size_t>(mixWave.count)),
                mixWave.data.get());
    outWave.copyFrom(mixWave);
    if (state.enveloped)
        applyTimeEnvelope(outWave, mixWave);
    if (soundChanged)
        soundChanged();
}
