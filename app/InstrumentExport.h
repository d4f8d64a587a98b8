#pragma once

// File > Export Instrument: asks for the settings and the file, then renders
// every sampled note of the design and writes the instrument on a worker
// thread, so the window goes on living meanwhile. The status bar shows how
// far it has come; cancel() (Esc) gives it up and writes nothing. The
// design is a copy taken when the user asks, so later edits do not reach it.

#include "BackgroundJob.h"
#include "InstrumentExportDialog.h"
#include "Patch.h"

#include <wx/string.h>

#include <filesystem>
#include <functional>

class InstrumentExport {
public:
    struct Job;

    // `showActivity` shows progress in the status bar ("" once it is over),
    // `tell` what was written once it is ("Exported bell.sf2: 128 samples,
    // 11.3 MB").
    InstrumentExport(wxWindow* parent, std::function<void(const wxString&)> showActivity,
                     std::function<void(const wxString&)> tell);
    ~InstrumentExport();

    // The dialogs, then the export of `design`, whose patch file (empty when
    // it has none) names the instrument; a let-go key fades out over
    // `releaseSeconds`, as in the live instrument.
    void ask(const Patch& design, const wxString& designFile, double releaseSeconds);
    bool isRunning() const { return jobs.current() != nullptr; }
    void cancel();

private:
    void start(const Patch& design, const std::string& name, const std::filesystem::path& path,
               double releaseSeconds);
    void finish(long serial);

    wxWindow* parent;
    std::function<void(const wxString&)> tell;
    InstrumentExportSettings settings;  // the last ones chosen, offered again
    BackgroundJob<Job> jobs;
};
