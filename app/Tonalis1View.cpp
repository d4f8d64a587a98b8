#include "Tonalis1View.h"

#include "CommandIds.h"
#include "Env.h"
#include "Exchange.h"
#include "FD.h"
#include "FormPrintout.h"
#include "MainFrm.h"
#include "Patch.h"
#include "PitchCheck.h"
#include "Pitch.h"
#include "ReplaceFile.h"
#include "Resources.h"
#include "TD.h"
#include "SoundFile.h"
#include "Tonalis1Doc.h"

#include "Curves.h"
#include "List.h"
#include "Wave1.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTonalis1View, wxView);

wxBEGIN_EVENT_TABLE(CTonalis1View, wxView)
    EVT_MENU(ID_FILE_SAVE, CTonalis1View::OnFileSave)
    EVT_MENU(ID_FILE_SAVE_AS, CTonalis1View::OnFileSave)
    EVT_MENU(ID_FILE_OPEN, CTonalis1View::OnFileOpen)
    EVT_MENU(ID_FILE_EXPORT_SOUND, CTonalis1View::OnFileExportSound)
    EVT_UPDATE_UI(ID_FILE_SAVE, CTonalis1View::OnUpdateFileCommand)
    EVT_UPDATE_UI(ID_FILE_SAVE_AS, CTonalis1View::OnUpdateFileCommand)
    EVT_UPDATE_UI(ID_FILE_OPEN, CTonalis1View::OnUpdateFileCommand)
    EVT_UPDATE_UI(ID_FILE_EXPORT_SOUND, CTonalis1View::OnUpdateFileCommand)
wxEND_EVENT_TABLE()

namespace {
const char* const startPrompt = "Please enter a pitch between 1 and 5000 Hz";
const char* const patchFilter = "Tonalis files(.tnw)|*.tnw";
// The type at each index of this filter is the one exportSound picks for it.
const char* const soundFilter = "WAV sound, 16-bit (*.wav)|*.wav|WAV sound, 32-bit float (*.wav)|*.wav";

std::filesystem::path fileSystemPath(const wxString& path)
{
    return std::filesystem::path(path.fn_str().data());
}
}  // namespace

wxString withDefaultExtension(const wxString& path, const wxString& extension)
{
    wxFileName name(path);
    if (!path.empty() && !name.HasExt())
        name.SetExt(extension);
    return name.GetFullPath();
}

bool CTonalis1View::OnCreate(wxDocument* document, long flags)
{
    if (!wxView::OnCreate(document, flags))
        return false;
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame);
    if (frame == nullptr)
        return false;
    SetFrame(frame);
    createForm();
    Activate(true);
    OnInitialUpdate();
    return true;
}

void CTonalis1View::createForm()
{
    loadResources();
    form = wxXmlResource::Get()->LoadPanel(GetFrame(), "101");
    // The frame stretches the form over its client area; fitting uses the template's size.
    templateSize = form->GetSize();
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnCreateSound, this, IDC_CREATE);
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnPlay, this, IDC_PLAY);
    form->Bind(wxEVT_LEFT_DOWN, &CTonalis1View::OnLButtonDown, this);
    form->Bind(wxEVT_LEFT_DCLICK, &CTonalis1View::OnLButtonDblClk, this);
    form->Bind(wxEVT_LEFT_UP, &CTonalis1View::OnLButtonUp, this);
    form->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        // Refresh requests from the panels must not reach a destroyed form.
        if (event.GetEventObject() == form && ::formWindow == static_cast<wxWindow*>(form))
            ::formWindow = nullptr;
        event.Skip();
    });
    form->FindWindow(IDC_PITCH)->SetValidator(RealValidator(&pitch));
    form->FindWindow(IDC_MESSAGE)->SetValidator(LabelValidator(&message));
    form->FindWindow(IDC_PARTIAL_COUNT)->SetValidator(IntegerValidator(&partialCount));
}

void CTonalis1View::attachControls()
{
    if (controlsAttached)
        return;
    controlsAttached = true;
    envPanel = wxDynamicCast(form->FindWindow(IDC_ENVELOPE), CEnv);
    pitchPanel = wxDynamicCast(form->FindWindow(IDC_PITCH_CURVE), CPitch);
    wavePanel = wxDynamicCast(form->FindWindow(IDC_WAVE), CTD);
    spectrumPanel = wxDynamicCast(form->FindWindow(IDC_SPECTRUM), CFD);
}

bool CTonalis1View::UpdateData(bool reading)
{
    attachControls();
    return reading ? form->TransferDataFromWindow() : form->TransferDataToWindow();
}

void CTonalis1View::OnInitialUpdate()
{
    UpdateData(false);
    auto* frame = wxDynamicCast(GetFrame(), CMainFrame);
    if (frame != nullptr)
        frame->Layout();
    message = startPrompt;
    UpdateData(false);
    if (frame != nullptr)
        frame->resizeToFit(templateSize);
}

bool CTonalis1View::OnClose(bool)
{
    // The form is the frame's child and goes with it; only the document closes here.
    return GetDocument() == nullptr || GetDocument()->Close();
}

CTonalis1Doc* CTonalis1View::GetDocument() const
{
    return wxDynamicCast(wxView::GetDocument(), CTonalis1Doc);
}

void CTonalis1View::OnChangeFilename()
{
    wxWindow* frame = GetFrame();
    wxDocument* document = wxView::GetDocument();
    if (frame != nullptr && document != nullptr)
        frame->SetLabel(document->GetUserReadableName() + " - Tonalis1");
}

wxPrintout* CTonalis1View::OnCreatePrintout()
{
    return new FormPrintout(form, templateSize, {wavePanel, spectrumPanel, envPanel, pitchPanel});
}

void CTonalis1View::OnCreateSound(wxCommandEvent&)
{
    partials.clear();
    outWave.clear();
    mixWave.clear();
    attachControls();
    resetCurves(spectrumPanel->curveHeight(), pitchPanel->curveHeight());
    // A failed exchange leaves the members it did not reach as they were.
    UpdateData(true);
    if (!isPitchAccepted(pitch)) {
        message = pitchWarning;
        pitch = fallbackPitch;
    }
    UpdateData(false);
    partials.makeHarmonics(pitch, static_cast<wxWindow*>(form));
    partialCount = partials.count();
    UpdateData(false);
    mixWave.renderAll(partials);
    outWave.copyFrom(mixWave);
    form->Refresh();
}

void CTonalis1View::OnPlay(wxCommandEvent&)
{
    outWave.play(32767);
}

void CTonalis1View::OnLButtonDown(wxMouseEvent&)
{
}

void CTonalis1View::OnLButtonDblClk(wxMouseEvent&)
{
}

void CTonalis1View::OnLButtonUp(wxMouseEvent&)
{
    // A finished stroke on a panel asks for this: everything repaints from
    // the current partials, curves and sound.
    form->Refresh();
    for (wxWindow* panel : {static_cast<wxWindow*>(wavePanel), static_cast<wxWindow*>(spectrumPanel),
                            static_cast<wxWindow*>(envPanel), static_cast<wxWindow*>(pitchPanel)})
        if (panel != nullptr)
            panel->Refresh();
}

void CTonalis1View::OnFileSave(wxCommandEvent&)
{
    savePatch();
}

void CTonalis1View::OnFileOpen(wxCommandEvent&)
{
    loadPatch();
}

void CTonalis1View::OnFileExportSound(wxCommandEvent&)
{
    exportSound();
}

void CTonalis1View::OnUpdateFileCommand(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

wxString CTonalis1View::askPatchPath(bool saving)
{
    const long style = saving ? wxFD_SAVE : wxFD_OPEN;
    wxFileDialog dialog(GetFrame(), wxFileSelectorPromptStr, wxString(), wxString(), patchFilter, style);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return withDefaultExtension(dialog.GetPath(), "tnw");
}

void CTonalis1View::savePatch()
{
    // A cancelled dialog does nothing: writing to the last file instead would
    // overwrite a file the user did not choose this time.
    const wxString path = askPatchPath(true);
    if (path.empty())
        return;
    savePath = path;
    savePatchTo(savePath);
}

bool CTonalis1View::savePatchTo(const wxString& path)
{
    try {
        writePatchFile(fileSystemPath(path), capturePatch(pitch));
    } catch (const std::exception& error) {
        showMessage(GetFrame(), wxString::FromUTF8(error.what()));
        return false;
    }
    if (CTonalis1Doc* document = GetDocument())
        document->setTitle(path);
    return true;
}

void CTonalis1View::exportSound()
{
    wxFileDialog dialog(GetFrame(), "Export Sound", wxString(), wxString(), soundFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = withDefaultExtension(dialog.GetPath(), "wav");
    const SoundFileFormat format = dialog.GetFilterIndex() == 1 ? SoundFileFormat::wavFloat : SoundFileFormat::wav16;
    try {
        writeSoundFile(fileSystemPath(path), outWave, format);
    } catch (const std::exception& error) {
        showMessage(GetFrame(), wxString::FromUTF8(error.what()));
    }
}

void CTonalis1View::loadPatch()
{
    const wxString path = askPatchPath(false);
    if (path.empty())
        return;
    loadPath = path;
    loadPatchFrom(loadPath);
}

bool CTonalis1View::loadPatchFrom(const wxString& path)
{
    Patch patch;
    try {
        patch = readPatchFile(fileSystemPath(path));
    } catch (const PatchOpenError&) {
        showMessage(GetFrame(), "File not found");
        return false;
    } catch (const PatchError& error) {
        showMessage(GetFrame(), wxString::FromUTF8(error.what()));
        return false;
    }
    applyPatch(patch);
    pitch = patch.pitch;
    regenerate();
    if (CTonalis1Doc* document = GetDocument())
        document->setTitle(path);
    UpdateData(false);
    form->Refresh();
    return true;
}
