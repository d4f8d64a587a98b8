#include "Tonalis1View.h"

#include "CommandIds.h"
#include "Env.h"
#include "Exchange.h"
#include "FD.h"
#include "FormLabels.h"
#include "FormPrintout.h"
#include "MainFrm.h"
#include "Patch.h"
#include "PianoStrip.h"
#include "Pitch.h"
#include "PitchCheck.h"
#include "RenderWait.h"
#include "ReplaceFile.h"
#include "Resources.h"
#include "SoundFile.h"
#include "TD.h"
#include "Tonalis1Doc.h"
#include "WindowInstrument.h"

#include "SoundModel.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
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
    EVT_MENU(ID_FILE_EXPORT_INSTRUMENT, CTonalis1View::OnFileExportInstrument)
    EVT_UPDATE_UI(ID_FILE_EXPORT_INSTRUMENT, CTonalis1View::OnUpdateExportInstrument)
    EVT_MENU(ID_EDIT_CUT, CTonalis1View::OnClipboard)
    EVT_MENU(ID_EDIT_COPY, CTonalis1View::OnClipboard)
    EVT_MENU(ID_EDIT_PASTE, CTonalis1View::OnClipboard)
    EVT_UPDATE_UI(ID_EDIT_CUT, CTonalis1View::OnUpdateClipboard)
    EVT_UPDATE_UI(ID_EDIT_COPY, CTonalis1View::OnUpdateClipboard)
    EVT_UPDATE_UI(ID_EDIT_PASTE, CTonalis1View::OnUpdateClipboard)
    EVT_MENU(ID_SOUND_PLAY, CTonalis1View::OnPlay)
    EVT_MENU(ID_SOUND_LOOP, CTonalis1View::OnLoop)
    EVT_UPDATE_UI(ID_SOUND_LOOP, CTonalis1View::OnUpdateLoop)
    EVT_MENU(ID_SOUND_STOP, CTonalis1View::OnStop)
    EVT_MENU(ID_SOUND_PLAY_OR_STOP, CTonalis1View::OnPlayOrStop)
    EVT_MENU(ID_SOUND_PLAY_KEYS, CTonalis1View::OnPlayKeys)
    EVT_UPDATE_UI(ID_SOUND_PLAY_KEYS, CTonalis1View::OnUpdatePlayKeys)
    EVT_MENU(ID_SOUND_OCTAVE_DOWN, CTonalis1View::OnOctave)
    EVT_MENU(ID_SOUND_OCTAVE_UP, CTonalis1View::OnOctave)
    EVT_MENU(ID_SOUND_MIDI_NO_SOURCE, CTonalis1View::OnMidiSource)
    EVT_MENU_RANGE(ID_SOUND_MIDI_SOURCE_FIRST, ID_SOUND_MIDI_SOURCE_LAST, CTonalis1View::OnMidiSource)
wxEND_EVENT_TABLE()

namespace {
const char* const startPrompt = "Please enter a pitch between 1 and 5000 Hz";
const char* const patchFilter = "Tonalis files(.tnw)|*.tnw";

// Every sound file type, in the dialog's order.
wxString soundFilter()
{
    wxString filter;
    for (const SoundFileType& type : soundFileTypes()) {
        const wxString extension(type.extension.data(), type.extension.size());
        if (!filter.empty())
            filter += "|";
        filter += wxString(type.description.data(), type.description.size()) + " (*." + extension + ")|*." + extension;
    }
    return filter;
}

std::filesystem::path fileSystemPath(const wxString& path)
{
    return std::filesystem::path(path.fn_str().data());
}

// The text box that has the keyboard focus, if a text box has it.
wxTextCtrl* focusedTextBox()
{
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
}
}  // namespace

wxString withDefaultExtension(const wxString& path, const wxString& extension)
{
    wxFileName name(path);
    if (!path.empty() && !name.HasExt())
        name.SetExt(extension);
    return name.GetFullPath();
}

wxString patchPathToOpen(const wxString& typed)
{
    if (!typed.empty() && wxFileName::FileExists(typed))
        return typed;
    return withDefaultExtension(typed, "tnw");
}

CTonalis1View::~CTonalis1View()
{
    transport.stop();
    instrument.reset();
    instrumentExport.reset();
    sound.reset();
    if (GetDocument() != nullptr)
        history().setHost(nullptr);
    if (form != nullptr) {
        // The form and its panels answer events with this view's handlers:
        // they go with it, and refresh requests stop reaching them.
        if (::formWindow == static_cast<wxWindow*>(form))
            ::formWindow = nullptr;
        form->Destroy();
        form = nullptr;
    }
}

bool CTonalis1View::OnCreate(wxDocument* document, long flags)
{
    if (!wxView::OnCreate(document, flags))
        return false;
    auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
    if (frame == nullptr)
        return false;
    SetFrame(frame);
    createForm();
    sound = std::make_unique<DesignSound>(
        [this] {
            if (wavePanel != nullptr)
                wavePanel->Refresh();
            transport.soundChanged(outWave);
        },
        [frame](const wxString& activity) { frame->setActivity(activity); });
    instrument = std::make_unique<WindowInstrument>(
        frame, [frame](const wxString& state) { frame->setInstrumentState(state); },
        [frame](const wxString& text) { frame->tell(text); });
    addPianoStrip();
    frame->Bind(wxEVT_MENU_OPEN, &CTonalis1View::OnMenuOpen, this);
    instrumentExport = std::make_unique<InstrumentExport>(
        frame, [frame](const wxString& activity) { frame->setActivity(activity); },
        [this](const std::filesystem::path& path) { return askToReplace(path); });
    history().setHost(this);
    if (wxMenuBar* menus = frame->GetMenuBar())
        history().SetEditMenu(menus->GetMenu(menus->FindMenu("Edit")));
    Activate(true);
    OnInitialUpdate();
    // What File New comes back to: the design as the program starts.
    auto silence = std::make_shared<RenderedMix>();
    silence->samples.assign(mixWave.data.get(), mixWave.data.get() + mixWave.count);
    silence->ready = true;
    startState = captureDesign(formFields(), silence, false);
    history().reset(startState);
    instrument->followDesign(startState->design);
    return true;
}

void CTonalis1View::createForm()
{
    loadResources();
    form = dynamic_cast<wxScrolledWindow*>(wxXmlResource::Get()->LoadObject(GetFrame(), "101", "wxScrolledWindow"));
    // The frame stretches the form over its client area; fitting uses the template's size.
    templateSize = form->GetSize();
    // A window smaller than the form scrolls it.
    form->SetVirtualSize(templateSize);
    form->SetScrollRate(8, 8);
    ::formWindow = static_cast<wxWindow*>(form);
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnCreateSound, this, IDC_CREATE);
    form->Bind(wxEVT_TEXT_ENTER, &CTonalis1View::OnCreateSound, this, IDC_PITCH);
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnPlay, this, IDC_PLAY);
    form->Bind(wxEVT_LEFT_DOWN, &CTonalis1View::OnLButtonDown, this);
    form->Bind(wxEVT_LEFT_DCLICK, &CTonalis1View::OnLButtonDblClk, this);
    form->Bind(wxEVT_LEFT_UP, &CTonalis1View::OnLButtonUp, this);
    form->FindWindow(IDC_PITCH)->SetValidator(RealValidator(&pitch));
    form->FindWindow(IDC_MESSAGE)->SetValidator(LabelValidator(&message));
    form->FindWindow(IDC_PARTIAL_COUNT)->SetValidator(IntegerValidator(&partialCount));
    attachControls();
    // Titles, axes and scales around the panels: the form grows to hold them.
    labels = std::make_unique<FormLabels>(form, wavePanel, spectrumPanel, envPanel, pitchPanel);
    templateSize = labels->formSize();
    form->SetVirtualSize(templateSize);
    // The curves exist from the start, so that a design opened before the
    // first paint keeps every one of them. The spectrum comes first: the
    // envelope panel lays its reference line over the spectrum's columns.
    for (CurvePanel* panel : {static_cast<CurvePanel*>(spectrumPanel), static_cast<CurvePanel*>(wavePanel),
                              static_cast<CurvePanel*>(envPanel), static_cast<CurvePanel*>(pitchPanel)}) {
        panel->prepareCurves();
        panel->setEditSink(this);
    }
}

void CTonalis1View::addPianoStrip()
{
    constexpr int height = 56;
    // As wide as the panels, under the last one's axis.
    const wxRect place = labels->placeBelow(wxSize(spectrumPanel->GetSize().x, height));
    pianoStrip = new PianoStrip(form, place.GetPosition(), place.GetSize(),
                                [this](int note, bool on) { instrument->playFromScreen(note, on); });
    templateSize = labels->formSize();
    form->SetVirtualSize(templateSize);
    instrument->setPiano(pianoStrip);
}

void CTonalis1View::attachControls()
{
    if (controlsAttached)
        return;
    controlsAttached = true;
    envPanel = dynamic_cast<CEnv*>(form->FindWindow(IDC_ENVELOPE));
    pitchPanel = dynamic_cast<CPitch*>(form->FindWindow(IDC_PITCH_CURVE));
    wavePanel = dynamic_cast<CTD*>(form->FindWindow(IDC_WAVE));
    spectrumPanel = dynamic_cast<CFD*>(form->FindWindow(IDC_SPECTRUM));
}

bool CTonalis1View::UpdateData(bool reading)
{
    attachControls();
    return reading ? form->TransferDataFromWindow() : form->TransferDataToWindow();
}

void CTonalis1View::OnInitialUpdate()
{
    UpdateData(false);
    message = startPrompt;
    UpdateData(false);
    fitFrame();
}

void CTonalis1View::fitFrame()
{
    auto* frame = dynamic_cast<CMainFrame*>(GetFrame());
    if (frame == nullptr)
        return;
    // The bars may have come and gone since the last layout.
    frame->Layout();
    frame->resizeToFit(templateSize);
}

bool CTonalis1View::OnClose(bool)
{
    // The document manager closes the document, asking about unsaved changes
    // first; the form goes with this view.
    return true;
}

CTonalis1Doc* CTonalis1View::GetDocument() const
{
    return dynamic_cast<CTonalis1Doc*>(wxView::GetDocument());
}

DesignHistory& CTonalis1View::history() const
{
    return GetDocument()->designHistory();
}

void CTonalis1View::OnChangeFilename()
{
    updateTitle();
}

void CTonalis1View::updateTitle()
{
    wxWindow* frame = GetFrame();
    wxDocument* document = wxView::GetDocument();
    if (frame == nullptr || document == nullptr)
        return;
    const wxString mark = document->IsModified() ? "*" : "";
    const wxString title = mark + document->GetUserReadableName() + " - Tonalis1";
    if (frame->GetLabel() != title)
        frame->SetLabel(title);
}

wxPrintout* CTonalis1View::OnCreatePrintout()
{
    const wxString path = GetDocument()->GetFilename();
    const wxString name = path.empty() ? wxString("Untitled") : wxFileName(path).GetFullName();
    const std::string header = printHeader(name.utf8_string(), pitch, partials.count(),
                                           wxDateTime::Now().FormatISODate().utf8_string());
    return new FormPrintout(form, *labels, header);
}

FormFields CTonalis1View::formFields() const
{
    return {pitch, partialCount, message};
}

void CTonalis1View::setFormFields(const FormFields& fields)
{
    pitch = fields.pitch;
    partialCount = fields.partialCount;
    message = fields.message;
}

void CTonalis1View::recordEdit(const wxString& name, bool rebuildsMix, bool enveloped,
                               std::optional<wxString> documentBefore, std::optional<wxString> documentAfter)
{
    const std::shared_ptr<DesignState>& before = history().current();
    auto after = captureDesign(formFields(), before->mix, enveloped);
    if (!documentAfter && sameDesign(*before, *after)) {
        // A click that changed nothing is no edit; a Create of the same
        // series has cleared the sounds all the same, so they come back.
        showSound(before);
        return;
    }
    // An edit that leaves the mix's inputs alone keeps its mix: no render.
    if (rebuildsMix && !sameMixInputs(*before, *after))
        after->mix = sameMixInputs(*startState, *after) ? startState->mix : std::make_shared<RenderedMix>();
    history().record(name, after, documentBefore, documentAfter);
    showSound(after);
    updateTitle();
}

void CTonalis1View::editFinished(const wxString& name, SoundRebuild rebuild)
{
    // A right-click may have added a partial. Only the count box is written:
    // a pitch typed but not yet created stays in its box.
    partialCount = partials.count();
    form->FindWindow(IDC_PARTIAL_COUNT)->GetValidator()->TransferToWindow();
    recordEdit(name, rebuild == SoundRebuild::mixAndOutput, true);
}

void CTonalis1View::showDesign(const DesignState& state, const std::optional<wxString>& document)
{
    applyDesign(state);
    setFormFields(state.form);
    UpdateData(false);
    if (document)
        setDocumentPath(*document);
    showSound(history().current(), !cancellingRender);
    repaintForm();
    updateTitle();
}

bool CTonalis1View::isRendering() const
{
    return sound != nullptr && sound->isRendering();
}

void CTonalis1View::cancelRender()
{
    sound->cancel();
    // Back through undo to the last design whose sound is at hand, so that
    // what the window shows and what it plays agree again.
    cancellingRender = true;
    while (!history().current()->mix->ready && history().CanUndo())
        history().Undo();
    cancellingRender = false;
    showSound(history().current());
}

void CTonalis1View::showSound(const std::shared_ptr<DesignState>& state, bool mayRender)
{
    sound->show(state, mayRender);
    // The keys play the design shown, whether or not its sound is rendered yet.
    instrument->followDesign(state->design);
}

void CTonalis1View::setDocumentPath(const wxString& path)
{
    CTonalis1Doc* document = GetDocument();
    document->SetFilename(path);
    document->setTitle(path.empty() ? wxString("Untitled") : path);
}

void CTonalis1View::repaintForm()
{
    form->Refresh();
    for (wxWindow* panel : {static_cast<wxWindow*>(wavePanel), static_cast<wxWindow*>(spectrumPanel),
                            static_cast<wxWindow*>(envPanel), static_cast<wxWindow*>(pitchPanel)})
        if (panel != nullptr)
            panel->Refresh();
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
    // The message line speaks of the last Create only.
    message.clear();
    if (!isPitchAccepted(pitch)) {
        message = pitchWarning;
        pitch = fallbackPitch;
    }
    UpdateData(false);
    makeHarmonics(pitch, static_cast<wxWindow*>(form));
    partialCount = partials.count();
    UpdateData(false);
    recordEdit("Create", true, false);
    form->Refresh();
}

void CTonalis1View::newDesign()
{
    const wxString previousPath = GetDocument()->GetFilename();
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->clearNotice();
    applyDesign(*startState);
    setFormFields(startState->form);
    UpdateData(false);
    setDocumentPath(wxString());
    recordEdit("New", true, false, previousPath, wxString());
    history().markSaved(wxString());
    fitFrame();
    repaintForm();
    updateTitle();
}

void CTonalis1View::OnPlay(wxCommandEvent&)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->clearNotice();
    // Off this thread: the window stays alive while it plays.
    transport.play(outWave);
}

void CTonalis1View::OnLoop(wxCommandEvent& event)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->clearNotice();
    // Without a device the item unchecks itself at its next update.
    if (event.IsChecked())
        transport.loop(outWave);
    else
        transport.stop();
}

void CTonalis1View::soundRefused(const std::string& reason)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->reportNoSoundOutput(reason);
}

void CTonalis1View::OnUpdateLoop(wxUpdateUIEvent& event)
{
    event.Check(transport.isLooping());
}

void CTonalis1View::OnStop(wxCommandEvent&)
{
    // Esc first gives up an export or a render on its way, then stops the sound.
    if (isExportingInstrument())
        instrumentExport->cancel();
    else if (isRendering())
        cancelRender();
    else
        transport.stop();
}

void CTonalis1View::OnPlayOrStop(wxCommandEvent& event)
{
    if (transport.isSounding())
        OnStop(event);
    else
        OnPlay(event);
}

void CTonalis1View::OnPlayKeys(wxCommandEvent& event)
{
    instrument->setPlayKeys(event.IsChecked());
}

void CTonalis1View::OnUpdatePlayKeys(wxUpdateUIEvent& event)
{
    event.Check(instrument->playKeys());
}

void CTonalis1View::OnOctave(wxCommandEvent& event)
{
    instrument->shiftOctave(event.GetId() == ID_SOUND_OCTAVE_UP ? 1 : -1);
}

void CTonalis1View::OnMidiSource(wxCommandEvent& event)
{
    const int id = event.GetId();
    instrument->chooseMidiSource(id == ID_SOUND_MIDI_NO_SOURCE ? -1 : id - ID_SOUND_MIDI_SOURCE_FIRST);
}

void CTonalis1View::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    wxMenuBar* menus = GetFrame() != nullptr ? dynamic_cast<wxFrame*>(GetFrame())->GetMenuBar() : nullptr;
    wxMenu* midiMenu = nullptr;
    if (menus == nullptr || menus->FindItem(ID_SOUND_MIDI_INPUT, &midiMenu) == nullptr)
        return;
    // The sources come and go: the list is made anew as the menu opens.
    wxMenu* sources = menus->FindItem(ID_SOUND_MIDI_INPUT)->GetSubMenu();
    if (event.GetMenu() == midiMenu || event.GetMenu() == sources)
        instrument->fillMidiMenu(sources, ID_SOUND_MIDI_SOURCE_FIRST, ID_SOUND_MIDI_NO_SOURCE);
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
    repaintForm();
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

void CTonalis1View::OnFileExportInstrument(wxCommandEvent&)
{
    exportInstrument();
}

void CTonalis1View::OnUpdateExportInstrument(wxUpdateUIEvent& event)
{
    event.Enable(!isExportingInstrument());
}

void CTonalis1View::OnUpdateFileCommand(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

void CTonalis1View::OnClipboard(wxCommandEvent& event)
{
    wxTextCtrl* box = focusedTextBox();
    if (box == nullptr)
        return;
    if (event.GetId() == ID_EDIT_CUT)
        box->Cut();
    else if (event.GetId() == ID_EDIT_COPY)
        box->Copy();
    else
        box->Paste();
}

void CTonalis1View::OnUpdateClipboard(wxUpdateUIEvent& event)
{
    const wxTextCtrl* box = focusedTextBox();
    if (box == nullptr)
        event.Enable(false);
    else if (event.GetId() == ID_EDIT_CUT)
        event.Enable(box->CanCut());
    else if (event.GetId() == ID_EDIT_COPY)
        event.Enable(box->CanCopy());
    else
        event.Enable(box->CanPaste());
}

wxString CTonalis1View::askPatchPath(bool saving)
{
    const long style = saving ? wxFD_SAVE : wxFD_OPEN;
    const wxString current = GetDocument()->GetFilename();
    wxFileDialog dialog(GetFrame(), saving ? "Save As" : "Open", wxString(),
                        saving ? wxFileName(current).GetFullName() : wxString(), patchFilter, style);
    if (saving && !current.empty())
        dialog.SetDirectory(wxFileName(current).GetPath());
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return saving ? withDefaultExtension(dialog.GetPath(), "tnw") : patchPathToOpen(dialog.GetPath());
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

bool CTonalis1View::saveToDocument()
{
    const wxString current = GetDocument()->GetFilename();
    if (!current.empty())
        return savePatchTo(current);
    const wxString path = askPatchPath(true);
    if (path.empty())
        return false;
    savePath = path;
    return savePatchTo(savePath);
}

bool CTonalis1View::savePatchTo(const wxString& path)
{
    try {
        writePatchFile(fileSystemPath(path), capturePatch(pitch));
    } catch (const std::exception& error) {
        showMessage(GetFrame(), wxString::FromUTF8(error.what()));
        return false;
    }
    setDocumentPath(path);
    history().markSaved(path);
    GetDocument()->GetDocumentManager()->AddFileToHistory(path);
    updateTitle();
    return true;
}

void CTonalis1View::exportSound()
{
    wxFileDialog dialog(GetFrame(), "Export Sound", wxString(), wxString(), soundFilter(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::filesystem::path typed = fileSystemPath(dialog.GetPath());
    const auto types = soundFileTypes();
    const size_t picked = static_cast<size_t>(std::max(dialog.GetFilterIndex(), 0));
    try {
        const SoundFileChoice choice = chooseSoundFile(typed, types[std::min(picked, types.size() - 1)].format);
        // The dialog asked about the name as typed; one that has only now
        // got its extension is asked about here.
        if (choice.path != typed && std::filesystem::exists(choice.path) && !askToReplace(choice.path))
            return;
        // The sound of the design as it stands, not the one before the edit.
        if (!waitForRender("Export Sound"))
            return;
        writeSoundFile(choice.path, outWave, choice.format);
    } catch (const std::exception& error) {
        showMessage(GetFrame(), wxString::FromUTF8(error.what()));
    }
}

bool CTonalis1View::waitForRender(const wxString& title)
{
    if (!isRendering())
        return true;
    RenderWait wait(GetFrame(), title, [this]() -> std::optional<double> {
        if (!isRendering())
            return std::nullopt;
        return sound->renderProgress();
    });
    return wait.ShowModal() == wxID_OK;
}

void CTonalis1View::exportInstrument()
{
    // The design as it stands now; later edits do not reach the export. A
    // design never saved has no file to be named after: its document's name
    // ("Untitled") is no file.
    const wxString file = GetDocument()->GetFilename();
    instrumentExport->ask(capturePatch(pitch), wxFileName::FileExists(file) ? file : wxString());
}

bool CTonalis1View::askToReplace(const std::filesystem::path& path)
{
    const wxString name = wxString(path.filename().string().c_str(), wxConvFile);
    const wxString text = wxString::FromUTF8("A file named \u201c") + name +
                          wxString::FromUTF8("\u201d already exists. Do you want to replace it?");
    wxMessageDialog question(GetFrame(), text, "Tonalis1", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    question.SetYesNoLabels("Replace", "Cancel");
    return question.ShowModal() == wxID_YES;
}

void CTonalis1View::loadPatch()
{
    const wxString path = askPatchPath(false);
    if (path.empty())
        return;
    if (!GetDocument()->OnSaveModified())
        return;
    loadPath = path;
    if (loadPatchFrom(loadPath))
        GetDocument()->GetDocumentManager()->AddFileToHistory(loadPath);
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
    const wxString previousPath = GetDocument()->GetFilename();
    applyPatch(patch);
    pitch = patch.pitch;
    // The form speaks of the design now open: no prompt or warning of
    // earlier Creates, and the count of its own partials.
    message.clear();
    partialCount = partials.count();
    setDocumentPath(path);
    UpdateData(false);
    recordEdit("Open", true, true, previousPath, path);
    history().markSaved(path);
    updateTitle();
    form->Refresh();
    return true;
}
