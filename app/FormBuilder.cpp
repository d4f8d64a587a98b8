/*
 * Builds the form in steps that follow on each other: loadForm creates the window, findPanels
 * looks up its panels by control id, and bindFields and prepareCurves connect them to members and
 * to the edit sink. makePianoStrip needs FormLabels to have placed the panels, as it takes the
 * room below them.
 */
#include "FormBuilder.h"

#include "CommandIds.h"
#include "Env.h"
#include "Exchange.h"
#include "FD.h"
#include "FormLabels.h"
#include "PianoStrip.h"
#include "Pitch.h"
#include "Resources.h"
#include "TD.h"

#include <wx/scrolwin.h>
#include <wx/xrc/xmlres.h>

wxScrolledWindow* loadForm(wxWindow* parent)
{
    loadResources();
    auto* form = dynamic_cast<wxScrolledWindow*>(wxXmlResource::Get()->LoadObject(parent, "101", "wxScrolledWindow"));
    // The frame stretches the form over its client area; the scrolled area
    // keeps the template's size.
    form->SetVirtualSize(form->GetSize());
    // The default rate of zero would leave the form unable to scroll.
    form->SetScrollRate(8, 8);
    return form;
}

FormPanels findPanels(wxWindow* form)
{
    // The values follow the member order of FormPanels. A control that is missing or of another
    // class gives null, while prepareCurves needs all four.
    return {dynamic_cast<CEnv*>(form->FindWindow(IDC_ENVELOPE)),
            dynamic_cast<CPitch*>(form->FindWindow(IDC_PITCH_CURVE)), dynamic_cast<CTD*>(form->FindWindow(IDC_WAVE)),
            dynamic_cast<CFD*>(form->FindWindow(IDC_SPECTRUM))};
}

void bindFields(wxWindow* form, float* pitch, wxString* message, int* partialCount)
{
    // SetValidator keeps a clone, so a temporary will do; the clone still points at the caller's
    // member.
    form->FindWindow(IDC_PITCH)->SetValidator(RealValidator(pitch));
    form->FindWindow(IDC_MESSAGE)->SetValidator(LabelValidator(message));
    form->FindWindow(IDC_PARTIAL_COUNT)->SetValidator(IntegerValidator(partialCount));
}

void prepareCurves(const FormPanels& panels, EditSink* sink)
{
    // The spectrum comes first: the envelope panel lays its reference line
    // over the spectrum's columns.
    for (CurvePanel* panel : {static_cast<CurvePanel*>(panels.spectrum), static_cast<CurvePanel*>(panels.wave),
                              static_cast<CurvePanel*>(panels.envelope), static_cast<CurvePanel*>(panels.pitch)}) {
        panel->prepareCurves();
        panel->setEditSink(sink);
    }
}

PianoStrip* makePianoStrip(wxWindow* form, FormLabels& labels, int width, std::function<void(int, bool)> play)
{
    constexpr int height = 56;
    // placeBelow also moves the layout on, so each call takes fresh room.
    const wxRect place = labels.placeBelow(wxSize(width, height));
    return new PianoStrip(form, place.GetPosition(), place.GetSize(), std::move(play));
}
