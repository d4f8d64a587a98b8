#pragma once

#include "DesignFileSink.h"
#include "DesignHistory.h"
#include "DesignSound.h"
#include "EditSink.h"
#include "InstrumentExport.h"
#include "SoundImporter.h"
#include "Transport.h"

#include <wx/docview.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <filesystem>
#include <memory>

class CEnv;
class CFD;
class CPitch;
class CTD;
class CTonalis1Doc;
class DesignFiles;
class ExamplesMenu;
class FormLabels;
class InstrumentMenu;
class PianoStrip;
class TextBoxClipboard;
class WindowInstrument;
class wxScrolledWindow;

// The form: pitch box, "Create" and "Play", the message line, the partial
// count in the read-only "Partials" box and the four drawing panels. It makes and plays
// the sound, saves and opens patch files, and records every edit in the
// document's undo history. The view lives for the whole run; its window is
// the form, loaded from template 101 (FormBuilder.h). The file commands are
// DesignFiles' and SoundExport's, the clipboard's TextBoxClipboard's, the
// live instrument's InstrumentMenu's.
class CTonalis1View : public wxView, public EditSink, public DesignHost, public DesignFileSink {
public:
    CTonalis1View() = default;
    ~CTonalis1View() override;

    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // Nothing to draw here: the form and its panels paint themselves.
    void OnDraw(wxDC*) override {}
    void OnChangeFilename() override;
    wxPrintout* OnCreatePrintout() override;

    // Shows the prompt and fits the frame to the form.
    void OnInitialUpdate();
    // Runs the exchange: toward the members when reading, else toward the
    // controls. False when a control held text that is not a number.
    bool UpdateData(bool reading = true);
    CTonalis1Doc* GetDocument() const;

    bool loadPatchFrom(const wxString& path) override;
    bool loadCopyFrom(const wxString& path) override;
    bool savePatchTo(const wxString& path) override;
    bool saveToDocument() override;
    // An Export Instrument on its way, off the window's thread.
    bool isExportingInstrument() const { return instrumentExport != nullptr && instrumentExport->isRunning(); }
    // File > Import Sound and sound files dropped on the window.
    SoundImporter& soundImports() const { return *soundImporter; }
    bool isImportingSound() const { return soundImporter != nullptr && soundImporter->isRunning(); }
    void newDesign() override;

    DesignHistory& history() const;
    // A render on its way, off the window's thread.
    bool isRendering() const;
    // Play or Loop is sounding.
    bool isSounding() const { return transport.isSounding(); }
    // Gives the render up and takes the design back to where its sound was
    // last at hand.
    void cancelRender();
    // The caption: the document's name, marked while it has unsaved changes.
    void updateTitle();

    wxScrolledWindow* formWindow() const { return form; }
    // File > Open and Save As, and the files they chose last.
    DesignFiles& designFiles() const { return *files; }
    // The design played from the computer keys and MIDI.
    WindowInstrument& liveInstrument() const { return *instrument; }

    // Bound to the form's controls at the first exchange.
    CEnv* envPanel = nullptr;
    CPitch* pitchPanel = nullptr;
    CTD* wavePanel = nullptr;
    CFD* spectrumPanel = nullptr;
    // Under the panels, made with the form.
    PianoStrip* pianoStrip = nullptr;

    float pitch = 0.0f;       // Hz, the fundamental that Create builds
    wxString message;         // the message line
    int partialCount = 0;     // the "Partials" box: the design's partial count

    void editFinished(const wxString& name, SoundRebuild rebuild) override;
    void showDesign(const DesignState& state, const std::optional<wxString>& document) override;

protected:
    void OnCreateSound(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileExportSound(wxCommandEvent& event);
    void OnFileExportInstrument(wxCommandEvent& event);
    void OnFileImportSound(wxCommandEvent& event);
    void OnUpdateExportInstrument(wxUpdateUIEvent& event);
    void OnUpdateFileCommand(wxUpdateUIEvent& event);
    void OnLoop(wxCommandEvent& event);
    void OnUpdateLoop(wxUpdateUIEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnPlayOrStop(wxCommandEvent& event);

private:
    void createForm();
    // The on-screen piano, under the form's last control.
    void addPianoStrip();
    void attachControls();
    // Waits for a render on its way, showing its progress; false when the
    // wait was given up.
    bool waitForRender(const wxString& title);
    FormFields formFields() const;
    void setFormFields(const FormFields& fields);
    // Records the edit just made to the sound model and the form, and brings
    // the sound in step with it.
    // An Open or a New also changes the file the design belongs to.
    void recordEdit(const wxString& name, bool rebuildsMix, bool enveloped,
                    std::optional<wxString> documentBefore = std::nullopt,
                    std::optional<wxString> documentAfter = std::nullopt);
    void setDocumentPath(const wxString& path);
    // Opens the patch file as the design of `document` ("" for none).
    bool openPatch(const wxString& path, const wxString& document);
    // Brings the sounds, and the instrument, in step with `state`.
    void showSound(const std::shared_ptr<DesignState>& state, bool mayRender = true);
    void repaintForm();
    // Shrinks the frame around the form, never growing it.
    void fitFrame();
    // An imported design in place of the window's, as one undoable edit.
    void installImported(const ImportedDesign& imported);
    // The design in place of the window's, as one undoable edit that also
    // gives the design its file ("" for none), as Open does. The spectrum
    // panel tells harmonics of the list's fundamental, which Open takes from
    // the first partial and an import from the pitch it found.
    void takeDesign(const Patch& patch, const wxString& editName, const wxString& path,
                    bool pitchIsFundamental = false);
    // Says in the status bar why a sound could not start (from any thread).
    void soundRefused(const std::string& reason);

    wxScrolledWindow* form = nullptr;
    std::unique_ptr<FormLabels> labels;
    wxSize templateSize;
    bool controlsAttached = false;
    std::shared_ptr<DesignState> startState;
    std::unique_ptr<DesignSound> sound;
    std::unique_ptr<WindowInstrument> instrument;
    std::unique_ptr<InstrumentMenu> instrumentMenu;  // goes before the instrument
    std::unique_ptr<InstrumentExport> instrumentExport;
    std::unique_ptr<SoundImporter> soundImporter;
    std::unique_ptr<DesignFiles> files;
    std::unique_ptr<ExamplesMenu> examplesMenu;
    std::unique_ptr<TextBoxClipboard> clipboard;
    Transport transport{[this](const std::string& reason) { soundRefused(reason); }};
    bool cancellingRender = false;

    wxDECLARE_DYNAMIC_CLASS(CTonalis1View);
    wxDECLARE_EVENT_TABLE();
};
