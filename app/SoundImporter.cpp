/*
 * Turns a sound file into a design while the window stays responsive. ask() and, for files that
 * are no patch, dropped() lead to importFile(), which gathers the settings and the answer about
 * unsaved changes, then starts a Job in the background. finish() claims the job by its serial and
 * hands its design to the install callback. Path, settings and outcome travel inside the Job, so
 * its run() touches none of the importer's members.
 */
#include "SoundImporter.h"

#include "DesignFileSink.h"
#include "Exchange.h"
#include "FileDialogs.h"
#include "ImportSoundDialog.h"
#include "RenderProgress.h"
#include "ThreadPriority.h"

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace fs = std::filesystem;

namespace {

const char* const soundFilter =
    "Sound files (*.wav, *.flac, *.ogg, *.aiff, *.mp3)|*.wav;*.WAV;*.flac;*.FLAC;*.ogg;*.OGG;*.oga;*.aif;*.aiff;"
    "*.AIF;*.AIFF;*.mp3;*.MP3|All files|*";

}  // namespace

// One import, on its own thread.
struct SoundImporter::Job {
    fs::path path;
    ImportSettings settings;

    RenderProgress progress;
    std::optional<ImportedSound> imported;
    std::string error;  // why it failed, once finished

    // On the worker thread: reported unless cancelled.
    bool run()
    {
        // Below the window and the sound, as a render is.
        lowerThisThreadsPriority();
        try {
            imported = importSound(path, settings, &progress);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return !progress.cancelled();
    }
};

wxString importReport(const wxString& fileName, const ImportedSound& imported)
{
    wxString report = wxString::FromUTF8(importSummary(fileName.utf8_string(), imported));
    const std::string warning = shortfallWarning(imported);
    if (!warning.empty())
        report += " (" + wxString::FromUTF8(warning) + ")";
    return report;
}

SoundImporter::SoundImporter(wxWindow* parent, wxDocument& document, std::function<void(const wxString&)> showActivity,
                             std::function<void(const ImportedDesign&)> install)
    : parent(parent), document(document), install(std::move(install)),
      jobs("Importing sound", std::move(showActivity), [this](long serial) { finish(serial); })
{
}

// The callback given to jobs holds a bare pointer to this object, so a running import is given up
// before the members go.
SoundImporter::~SoundImporter()
{
    cancel();
}

void SoundImporter::ask()
{
    wxFileDialog files(parent, "Import Sound", wxString(), wxString(), soundFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (files.ShowModal() != wxID_OK)
        return;
    importFile(files.GetPath());
}

void SoundImporter::importFile(const wxString& path)
{
    ImportSettings offered = settings;
    offered.fromSeconds.reset();  // a start time belongs to the sound it was given for
    ImportSoundDialog dialog(parent, wxFileName(path).GetFullName(), offered);
    if (dialog.ShowModal() != wxID_OK || !dialog.settings())
        return;
    settings = *dialog.settings();
    // Cancel here, or a save that fails, ends the import before it starts, yet the settings just
    // chosen are already kept for the next offer.
    if (!document.OnSaveModified())
        return;
    auto job = std::make_unique<Job>();
    job->path = fileSystemPath(path);
    job->settings = settings;
    jobs.start(std::move(job));
    jobs.keepShowingProgress();
}

void SoundImporter::dropped(const wxString& path, DesignFileSink& form)
{
    // GetExt() leaves out the dot and case is ignored: "Bell.TNW" opens as a patch, while
    // "bell.wav" or a file without an extension is imported.
    if (wxFileName(path).GetExt().Lower() != "tnw") {
        importFile(path);
        return;
    }
    // The order matters: the design is replaced only once the question is answered, and only a
    // file that loaded joins the recent files.
    if (document.OnSaveModified() && form.loadPatchFrom(path))
        document.GetDocumentManager()->AddFileToHistory(path);
}

void SoundImporter::finish(long serial)
{
    const std::unique_ptr<Job> done = jobs.take(serial);
    if (done == nullptr)
        return;  // cancelled since
    if (!done->error.empty()) {
        showMessage(parent, wxString::FromUTF8(done->error));
        return;
    }
    if (!done->imported)
        return;
    const wxFileName file(wxString::FromUTF8(done->path.string()));
    // For "bell.wav" the design is named "bell" and the report speaks of "bell.wav".
    install({done->imported->design, file.GetName(), importReport(file.GetFullName(), *done->imported)});
}

void SoundImporter::cancel()
{
    jobs.cancel();
}
