/*
 * Takes an export from the user's choices to a written file. ask() runs the dialogs on the
 * window's side and start() packs everything the work needs into a Job, whose run() renders and
 * then writes on the worker thread. The job itself carries the outcome back: finish() takes it by
 * its serial and shows either the error or what was written. Only one set of settings is kept
 * here, and each job gets its own copy.
 */
#include "InstrumentExport.h"

#include "Exchange.h"
#include "FileDialogs.h"
#include "InstrumentProgress.h"
#include "SamplerInstrument.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace fs = std::filesystem;

namespace {

// "Exported bell.sf2: 30 samples, 3.9 MB" (a megabyte is a million bytes).
wxString exportedText(const fs::path& path, std::size_t samples, std::uintmax_t bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1e6;
    // 3,900,000 bytes give "3.9 MB" and 45,000 give "45 kB"; 200 bytes would round to 0 and are
    // shown as "1 kB".
    const wxString size = megabytes >= 0.1 ? wxString::Format("%.1f MB", megabytes)
                                            : wxString::Format("%.0f kB", std::max(1.0, megabytes * 1000.0));
    return wxString::Format("Exported %s: %zu %s, %s", wxString::FromUTF8(path.filename().string()), samples,
                            samples == 1 ? "sample" : "samples", size);
}

}  // namespace

// One export, from a copy of the design, on its own thread.
struct InstrumentExport::Job {
    Patch design;
    std::string name;
    fs::path path;
    InstrumentExportSettings settings;
    double releaseSeconds = VoiceEngine::defaultReleaseSeconds;

    // Handed to both the rendering and the writing, so it spans the whole job.
    InstrumentProgress progress;
    std::string error;  // why it failed, once finished
    std::size_t samples = 0;     // written, once finished
    std::uintmax_t bytes = 0;

    // On the worker thread; the end is always reported.
    bool run()
    {
        // An exception ends here as text, since message boxes belong to the window's thread;
        // finish() shows it.
        try {
            const std::optional<SamplerInstrument> instrument = renderInstrument(
                design, name, settings.keys, settings.step, &progress, {settings.rate, releaseSeconds});
            // When there is no instrument or the writing returns false, samples stays 0 and the
            // error empty, which finish() passes over in silence.
            if (instrument && writeInstrumentFile(path, *instrument, settings.format, &progress)) {
                samples = instrument->notes.size();
                bytes = instrumentFileBytes(path, settings.format);
            }
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return true;
    }
};

InstrumentExport::InstrumentExport(wxWindow* parent, std::function<void(const wxString&)> showActivity,
                                   std::function<void(const wxString&)> tell)
    : parent(parent), tell(std::move(tell)), jobs("Exporting instrument", std::move(showActivity), [this](long serial) { finish(serial); })
{
}

InstrumentExport::~InstrumentExport()
{
    // The finish callback captures this object, so a running export is given up before the object
    // goes.
    cancel();
}

void InstrumentExport::ask(const Patch& design, const wxString& designFile, double releaseSeconds)
{
    InstrumentExportDialog settingsDialog(parent, settings);
    if (settingsDialog.ShowModal() != wxID_OK || !settingsDialog.settings())
        return;
    // Kept before the file is asked for, so these choices are offered again even if the file
    // dialog is cancelled.
    settings = *settingsDialog.settings();

    const InstrumentFileType& type = instrumentFileType(settings.format);
    const wxString extension = wxString::FromUTF8(type.extension.data(), type.extension.size());
    // For the extension sf2 the filter ends in "(*.sf2)|*.sf2", and a design file bell.tnw
    // suggests bell.sf2.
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
        if (choice.path != typed && fs::exists(choice.path) && !askToReplace(parent, choice.path))
            return;
        // The choice may bring back another format than the one asked for. It must be stored
        // before start(), which copies the settings into the job.
        settings.format = choice.format;
        start(design, instrumentName(fileSystemPath(designFile), choice.path), choice.path, releaseSeconds);
    } catch (const std::exception& error) {
        showMessage(parent, wxString::FromUTF8(error.what()));
    }
}

void InstrumentExport::start(const Patch& design, const std::string& name, const fs::path& path,
                             double releaseSeconds)
{
    auto job = std::make_unique<Job>();
    job->releaseSeconds = releaseSeconds;
    job->design = design;
    job->name = name;
    job->path = path;
    job->settings = settings;
    // The job is filled completely first, because ownership moves away here.
    jobs.start(std::move(job));
    jobs.keepShowingProgress();
}

void InstrumentExport::finish(long serial)
{
    // Nothing is reported when no job is handed over for this serial.
    const std::unique_ptr<Job> done = jobs.take(serial);
    if (done == nullptr)
        return;
    // An error comes first; without one, a sample count above 0 is the sign that the file was
    // written.
    if (!done->error.empty())
        showMessage(parent, wxString::FromUTF8(done->error));
    else if (done->samples > 0)
        tell(exportedText(done->path, done->samples, done->bytes));
}

void InstrumentExport::cancel()
{
    jobs.cancel();
}
