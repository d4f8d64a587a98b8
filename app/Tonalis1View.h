#pragma once

#include <wx/docview.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class CEnv;
class CFD;
class CPitch;
class CTD;
class CTonalis1Doc;
class wxPanel;

// The form: pitch box, "Create" and "Play", the message line, the partial
// count in the "Debug" box and the four drawing panels. It makes and plays
// the sound and saves and opens patch files. The view lives for the whole
// run; its window is the form, loaded from template 101.
class CTonalis1View : public wxView {
public:
    CTonalis1View() = default;

    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}
    void OnChangeFilename() override;
    wxPrintout* OnCreatePrintout() override;

    // Shows the prompt and fits the frame to the form; again after File New.
    void OnInitialUpdate();
    // Runs the exchange: toward the members when reading, else toward the
    // controls. False when a control held text that is not a number.
    bool UpdateData(bool reading = true);
    CTonalis1Doc* GetDocument() const;

    void savePatch();
    void loadPatch();
    // The load sequence for one file; false, after saying why in a box, when
    // the file cannot be read or is not a patch, and then nothing changed.
    bool loadPatchFrom(const wxString& path);
    // Writes the design to path; false, after saying why in a box, on failure.
    bool savePatchTo(const wxString& path);
    // Writes outWave as a WAV file chosen in a dialog: 16-bit PCM as Play
    // sends it, or 32-bit float when that type is picked.
    void exportSound();

    wxPanel* formWindow() const { return form; }

    // Bound to the form's controls at the first exchange.
    CEnv* envPanel = nullptr;
    CPitch* pitchPanel = nullptr;
    CTD* wavePanel = nullptr;
    CFD* spectrumPanel = nullptr;

    float pitch = 0.0f;       // Hz, the fundamental that Create builds
    wxString message;         // the message line
    int partialCount = 0;     // the "Debug" box
    wxString loadPath;        // the file chosen last in the Open dialog
    wxString savePath;        // the file chosen last in the Save dialog

protected:
    void OnCreateSound(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileExportSound(wxCommandEvent& event);
    void OnUpdateFileCommand(wxUpdateUIEvent& event);

private:
    void createForm();
    void attachControls();
    // The path the user confirms in the file dialog, empty when cancelled.
    wxString askPatchPath(bool saving);

    wxPanel* form = nullptr;
    wxSize templateSize;
    bool controlsAttached = false;

    wxDECLARE_DYNAMIC_CLASS(CTonalis1View);
    wxDECLARE_EVENT_TABLE();
};

// The extension appended to a chosen name that has none.
wxString withDefaultExtension(const wxString& path, const wxString& extension);
