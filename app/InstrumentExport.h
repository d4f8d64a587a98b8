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

    // `showActivity` shows progress in the status bar ("" once it is over).
    InstrumentExport(wxWindow* parent, std::function<void(const wxString&)> showActivity);
    ~InstrumentExport();

    // The dialogs, then the export of `design`, whose patch file (empty when
    // it has none) names the instrument.
    void ask(const Patch& design, const wxString& designFile);
    bool isRunning() const { return jobs.current() != nullptr; }
    void cancel();

private:
    void start(const Patch& design, const std::string& name, const std::filesystem::path& path);
    void finish(long serial);

    wxWindow* parent;
    InstrumentExportSettings settings;  // the last ones chosen, offered again
    BackgroundJob<Job> jobs;
};
