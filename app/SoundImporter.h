#pragma once

// File > Import Sound, and a sound file dropped on the window: the file,
// then the import's settings (ImportSoundDialog), then the question about
// unsaved changes that Open asks, then the analysis on a worker thread, so
// the window goes on living meanwhile. The status bar shows how far it has
// come; cancel() (Esc) gives it up. A sound that cannot be imported says
// why in a box, and the design stays as it was.

#include "BackgroundJob.h"
#include "Patch.h"
#include "SoundImport.h"

#include <wx/string.h>

#include <functional>

class DesignFileSink;
class wxDocument;
class wxWindow;

// What an import leaves for the window: the design, the name it goes by
// (the sound's file name without its extension) and what the status bar
// says of it.
struct ImportedDesign {
    Patch design;
    wxString name;
    wxString report;
};

class SoundImporter {
public:
    struct Job;

    // `document` asks about unsaved changes; `install` puts an imported design in place.
    SoundImporter(wxWindow* parent, wxDocument& document, std::function<void(const wxString&)> showActivity,
                  std::function<void(const ImportedDesign&)> install);
    ~SoundImporter();

    // File > Import Sound: the file dialog, then importFile.
    void ask();
    // The settings, the question about unsaved changes, then the import.
    void importFile(const wxString& path);
    // A file dropped on the window: a patch file opens as Open opens it,
    // anything else is imported.
    void dropped(const wxString& path, DesignFileSink& form);
    bool isRunning() const { return jobs.current() != nullptr; }
    void cancel();

private:
    void finish(long serial);

    wxWindow* parent;
    wxDocument& document;
    std::function<void(const ImportedDesign&)> install;
    ImportSettings settings;  // the last ones chosen, offered again (the start only with its sound)
    BackgroundJob<Job> jobs;
};

// The line the status bar shows after an import.
wxString importReport(const wxString& fileName, const ImportedSound& imported);
