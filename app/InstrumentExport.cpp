#include "InstrumentExport.h"

#include "Exchange.h"
#include "InstrumentProgress.h"
#include "SamplerInstrument.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <thread>

namespace fs = std::filesystem;

// One export, from a copy of the design, on its own thread.
struct InstrumentExport::Job {
    Patch design;
    std::string name;
    fs::path path;
    InstrumentExportSettings settings;
    long serial = 0;  // tells this job's report from a later job's

    InstrumentProgress progress;
    std::string error;  // why it failed, once finished
    std::thread worker;

    void run(InstrumentExport& owner)
    {
        try {
            const std::optional<SamplerInstrument> instrument =
                renderInstrument(design, name, settings.keys, settings.step, &progress);
            if (instrument)
                writeInstrumentFile(path, *instrument, settings.format, &progress);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        // Back on the window's thread; a cancelled job is gone by then.
        owner.CallAfter([&owner, serial = serial] { owner.finish(serial); });
    }
};

namespace {

fs::path fileSystemPath(const wxString& path)
{
    return fs::path(path.fn_str().data());
}

}  // namespace

InstrumentExport::InstrumentExport(wxWindow* parent, std::function<void(const wxString&)> showActivity,
                                   std::function<bool(const fs::path&)> confirmReplace)
    : parent(parent), showActivity(std::move(showActivity)), confirmReplace(std::move(confirmReplace)),
      progressTimer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { showProgress(); });
}

InstrumentExport::~InstrumentExport()
{
    cancel();
}

void InstrumentExport::ask(const Patch& design, const wxString& designFile)
{
    InstrumentExportDialog settingsDialog(parent, settings);
    if (settingsDialog.ShowModal() != wxID_OK || !settingsDialog.settings())
        return;
    settings = *settingsDialog.settings();

    const InstrumentFileType& type = instrumentFileType(settings.format);
    const wxString extension = wxString::FromUTF8(type.extension.data(), type.extension.size());
    const wxString filter = wxString::FromUTF8(type.description.data(), type.description.size()) + " (*." +
                            extension + ")|*." + extension;
    const wxString suggested = designFile.empty() ? wxString() : wxFileName(designFile).GetName() + "." + extension;
    wxFileDialog files(parent, "Export Instrument", wxString(), suggested, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (files.ShowModal() != wxID_OK)
        return;
    const fs::path typed = fileSystemPath(files.GetPath());
    try {
        const InstrumentFileChoice choice = chooseInstrumentFile(typed, settings.format);
        // The dialog asked about the name as typed; one that has only now
        // got its extension is asked about here.
        if (choice.path != typed && fs::exists(choice.path) && !confirmReplace(choice.path))
            return;
        settings.format = choice.format;
        start(design, instrumentName(fileSystemPath(designFile), choice.path), choice.path);
    } catch (const std::exception& error) {
        showMessage(parent, wxString::FromUTF8(error.what()));
    }
}

void InstrumentExport::start(const Patch& design, const std::string& name, const fs::path& path)
{
    cancel();
    static long serials = 0;
    job = std::make_unique<Job>();
    job->design = design;
    job->name = name;
    job->path = path;
    job->settings = settings;
    job->serial = ++serials;
    job->worker = std::thread(&Job::run, job.get(), std::ref(*this));
    showProgress();
    progressTimer.Start(100);
}

void InstrumentExport::finish(long serial)
{
    if (job == nullptr || job->serial != serial)
        return;  // cancelled since
    job->worker.join();
    const std::string error = job->error;
    job.reset();
    progressTimer.Stop();
    showActivity(wxString());
    if (!error.empty())
        showMessage(parent, wxString::FromUTF8(error));
}

void InstrumentExport::cancel()
{
    if (job == nullptr)
        return;
    job->progress.cancel();
    job->worker.join();
    job.reset();
    progressTimer.Stop();
    showActivity(wxString());
}

void InstrumentExport::showProgress()
{
    if (job == nullptr)
        return;
    const int percent = static_cast<int>(job->progress.fraction() * 100.0);
    showActivity(wxString::Format("Exporting instrument %d%%  (Esc cancels)", percent));
}
