#pragma once

// One job at a time on a worker thread of the window's (a render, an
// instrument export): its progress shown in the status bar every tenth of a
// second, a cancel that returns once the thread has stopped, and its end
// handed back to the window's thread, where a job cancelled or replaced
// since is passed over. The window's thread never waits for a job it has
// not asked to wait for.
//
// Job is the job's own data and work: its `bool run()` does the work on the
// worker thread and says whether the end is to be reported, and its
// `progress`, with cancel() and fraction() (RenderProgress,
// InstrumentProgress), is what run() checks and advances.

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <thread>

template <typename Job>
class BackgroundJob : public wxEvtHandler {
public:
    // `activity` names the job in the status bar ("Rendering"), where
    // `showActivity` puts it with its percentage, and "" once it is over.
    // `finished(serial)` hears, on the window's thread, of a job whose run()
    // returned true, by its serial (currentSerial()).
    BackgroundJob(wxString activity, std::function<void(const wxString&)> showActivity,
                  std::function<void(long)> finished)
        : activity(std::move(activity)), showActivity(std::move(showActivity)), finished(std::move(finished)),
          progressTimer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { showProgress(); });
    }
    ~BackgroundJob() override { cancel(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // The job on its way, or null, and the serial start() gave it.
    Job* current() const { return job.get(); }
    long currentSerial() const { return jobSerial; }

    // Cancels the job on its way, then runs `made` on a worker thread.
    void start(std::unique_ptr<Job> made)
    {
        cancel();
        static long serials = 0;
        const long serial = ++serials;
        job = std::move(made);
        jobSerial = serial;
        worker = std::thread([this, &started = *job, serial] {
            if (started.run())
                CallAfter([this, serial] { finished(serial); });
        });
    }

    // The job of that serial, its thread ended, taken back; null when it was
    // cancelled or replaced since. The status bar says it is over.
    std::unique_ptr<Job> take(long serial)
    {
        if (job == nullptr || jobSerial != serial)
            return nullptr;
        worker.join();
        stopShowing();
        return std::move(job);
    }

    // Stops the job on its way and waits for its thread; nothing is reported.
    void cancel()
    {
        if (job == nullptr)
            return;
        job->progress.cancel();
        worker.join();
        job.reset();
        stopShowing();
    }

    // How far the job on its way has come, 0 to 1; 0 with none.
    double fraction() const { return job != nullptr ? job->progress.fraction() : 0.0; }

    // Shows the progress now and every tenth of a second until the job ends.
    void keepShowingProgress()
    {
        showProgress();
        progressTimer.Start(100);
    }

private:
    void showProgress()
    {
        if (job == nullptr)
            return;
        const int percent = static_cast<int>(fraction() * 100.0);
        showActivity(wxString::Format("%s %d%%  (Esc cancels)", activity, percent));
    }

    void stopShowing()
    {
        progressTimer.Stop();
        showActivity(wxString());
    }

    wxString activity;
    std::function<void(const wxString&)> showActivity;
    std::function<void(long)> finished;
    std::unique_ptr<Job> job;
    long jobSerial = 0;
    std::thread worker;
    wxTimer progressTimer;
};
