#include "Tonalis1View.h"

#include "CommandIds.h"
#include "DesignFiles.h"
#include "ExamplesMenu.h"
#include "Env.h"
#include "FD.h"
#include "FormBuilder.h"
#include "FormLabels.h"
#include "FormPrintout.h"
#include "InstrumentMenu.h"
#include "MainFrm.h"
#include "PianoStrip.h"
#include "Pitch.h"
#include "PitchCheck.h"
#include "RenderWait.h"
#include "SoundDropTarget.h"
#include "SoundExport.h"
#include "SoundModel.h"
#include "TD.h"
#include "TextBoxClipboard.h"
#include "Tonalis1Doc.h"
#include "WindowInstrument.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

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
    EVT_MENU(ID_FILE_IMPORT_SOUND, CTonalis1View::OnFileImportSound)
    EVT_MENU(ID_SOUND_PLAY, CTonalis1View::OnPlay)
    EVT_MENU(ID_SOUND_LOOP, CTonalis1View::OnLoop)
    EVT_UPDATE_UI(ID_SOUND_LOOP, CTonalis1View::OnUpdateLoop)
    EVT_MENU(ID_SOUND_STOP, CTonalis1View::OnStop)
    EVT_MENU(ID_SOUND_PLAY_OR_STOP, CTonalis1View::OnPlayOrStop)
wxEND_EVENT_TABLE()

namespace {
const char* const startPrompt = "Please enter a pitch between 1 and 5000 Hz";
}  // namespace

CTonalis1View::~CTonalis1View()
{
    transport.stop();
    instrumentMenu.reset();
    instrument.reset();
    instrumentExport.reset();
    soundImporter.reset();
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
    instrumentMenu = std::make_unique<InstrumentMenu>(frame, *instrument);
    clipboard = std::make_unique<TextBoxClipboard>(frame);
    instrumentExport = std::make_unique<InstrumentExport>(
        frame, [frame](const wxString& activity) { frame->setActivity(activity); },
        [frame](const wxString& done) { frame->showNotice(done); });
    soundImporter = std::make_unique<SoundImporter>(
        frame, *document, [frame](const wxString& activity) { frame->setActivity(activity); },
        [this](const ImportedDesign& imported) { installImported(imported); });
    frame->SetDropTarget(new SoundDropTarget([this](const wxString& path) { soundImporter->dropped(path, *this); }));
    files = std::make_unique<DesignFiles>(frame, *document, *this);
    examplesMenu = std::make_unique<ExamplesMenu>(frame, [this](const wxString& file) { files->openCopy(file); });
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
    form = loadForm(GetFrame());
    ::formWindow = static_cast<wxWindow*>(form);
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnCreateSound, this, IDC_CREATE);
    form->Bind(wxEVT_TEXT_ENTER, &CTonalis1View::OnCreateSound, this, IDC_PITCH);
    form->Bind(wxEVT_BUTTON, &CTonalis1View::OnPlay, this, IDC_PLAY);
    form->Bind(wxEVT_LEFT_DOWN, &CTonalis1View::OnLButtonDown, this);
    form->Bind(wxEVT_LEFT_DCLICK, &CTonalis1View::OnLButtonDblClk, this);
    form->Bind(wxEVT_LEFT_UP, &CTonalis1View::OnLButtonUp, this);
    bindFields(form, &pitch, &message, &partialCount);
    attachControls();
    // Titles, axes and scales around the panels: the form grows to hold them.
    labels = std::make_unique<FormLabels>(form, wavePanel, spectrumPanel, envPanel, pitchPanel);
    templateSize = labels->formSize();
    form->SetVirtualSize(templateSize);
    prepareCurves({envPanel, pitchPanel, wavePanel, spectrumPanel}, this);
}

void CTonalis1View::addPianoStrip()
{
    pianoStrip = makePianoStrip(form, *labels, spectrumPanel->GetSize().x,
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
    const FormPanels panels = findPanels(form);
    envPanel = panels.envelope;
    pitchPanel = panels.pitch;
    wavePanel = panels.wave;
    spectrumPanel = panels.spectrum;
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
    if (!documentAfter && sameState(*before, *after)) {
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
    // Esc first gives up an export, an import or a render on its way, then stops the sound.
    if (isExportingInstrument())
        instrumentExport->cancel();
    else if (isImportingSound())
        soundImporter->cancel();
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

void CTonalis1View::OnLButtonDown(wxMouseEvent&)
{
    // A press on the form itself, between its controls, is taken and does
    // nothing: the form is not drawn on, only its panels are.
}

void CTonalis1View::OnLButtonDblClk(wxMouseEvent&)
{
    // The same for a quick second press, which GTK makes a double click.
}

void CTonalis1View::OnLButtonUp(wxMouseEvent&)
{
    // A finished stroke on a panel asks for this: everything repaints from
    // the current partials, curves and sound.
    repaintForm();
}

void CTonalis1View::OnFileSave(wxCommandEvent&)
{
    files->saveAs();
}

void CTonalis1View::OnFileOpen(wxCommandEvent&)
{
    files->open();
}

bool CTonalis1View::saveToDocument()
{
    return files->saveToDocument();
}

void CTonalis1View::OnFileExportSound(wxCommandEvent&)
{
    exportSoundWithDialog(GetFrame(), outWave, [this] { return waitForRender("Export Sound"); });
}

void CTonalis1View::OnFileExportInstrument(wxCommandEvent&)
{
    // The design as it stands now; later edits do not reach the export. A
    // design never saved has no file to be named after: its document's name
    // ("Untitled") is no file.
    const wxString file = GetDocument()->GetFilename();
    instrumentExport->ask(capturePatch(pitch), wxFileName::FileExists(file) ? file : wxString(),
                          instrument->settings().releaseSeconds);
}

void CTonalis1View::OnFileImportSound(wxCommandEvent&)
{
    soundImporter->ask();
}

void CTonalis1View::installImported(const ImportedDesign& imported)
{
    // As Open does, but the design belongs to no file yet: it goes by the
    // sound's name until it is saved.
    takeDesign(imported.design, "Import Sound", wxString(), true);
    GetDocument()->setTitle(imported.name);
    updateTitle();
    form->Refresh();
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->tell(imported.report);
}

void CTonalis1View::OnUpdateExportInstrument(wxUpdateUIEvent& event)
{
    event.Enable(!isExportingInstrument());
}

void CTonalis1View::OnUpdateFileCommand(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

bool CTonalis1View::savePatchTo(const wxString& path)
{
    if (!writeDesign(GetFrame(), path, capturePatch(pitch)))
        return false;
    setDocumentPath(path);
    history().markSaved(path);
    GetDocument()->GetDocumentManager()->AddFileToHistory(path);
    updateTitle();
    return true;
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

bool CTonalis1View::loadPatchFrom(const wxString& path)
{
    return openPatch(path, path);
}

bool CTonalis1View::loadCopyFrom(const wxString& path)
{
    return openPatch(path, wxString());
}

bool CTonalis1View::openPatch(const wxString& path, const wxString& document)
{
    const std::optional<Patch> patch = readDesign(GetFrame(), path);
    if (!patch)
        return false;
    takeDesign(*patch, "Open", document);
    history().markSaved(document);
    updateTitle();
    form->Refresh();
    return true;
}

void CTonalis1View::takeDesign(const Patch& patch, const wxString& editName, const wxString& path,
                               bool pitchIsFundamental)
{
    const wxString previousPath = GetDocument()->GetFilename();
    applyPatch(patch);
    if (pitchIsFundamental)
        partials.fundamental = patch.pitch;
    pitch = patch.pitch;
    // The form speaks of the design now in place: no prompt or warning of
    // earlier Creates, and the count of its own partials.
    message.clear();
    partialCount = partials.count();
    setDocumentPath(path);
    UpdateData(false);
    recordEdit(editName, true, true, previousPath, path);
}
