/*
 * Gives each of the four panels a title, an axis and a scale, and arranges them in two framed
 * pairs. label() creates and records the windows; place() measures them, asks the layout for their
 * rectangles and moves them there. The layout works downwards, so the order of the calls is the
 * order on the form.
 */
#include "FormLabels.h"

#include "AxisRuler.h"
#include "Env.h"
#include "FD.h"
#include "Pitch.h"
#include "SoundModel.h"
#include "TD.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

const char* const FormLabels::waveTitle = "Waveform and time envelope";
const char* const FormLabels::spectrumTitle = "Spectrum";
const char* const FormLabels::envelopeTitle = "Spectral end envelope";
const char* const FormLabels::pitchTitle = "Pitch";

namespace {

// The frames of the two pairs, named in the form's template.
wxWindow* frameNamed(wxWindow* form, const char* name)
{
    return form->FindWindow(name);
}

}  // namespace

// The left edge comes from the wave panel and the top from the upper frame, so both must stand at
// their template positions when this runs.
FormLabels::FormLabels(wxWindow* form, CTD* wave, CFD* spectrum, CEnv* envelope, CPitch* pitch)
    : form(form),
      layout(wave->GetPosition().x, frameNamed(form, "upperFrame")->GetPosition().y)
{
    // The wave panel's width serves for all four axes, which therefore fit only panels of equal
    // width; the scales use each panel's own height.
    const int width = wave->GetSize().x;
    using Edge = AxisRuler::Edge;
    auto ruler = [form](Edge edge, std::vector<AxisTick> ticks) { return new AxisRuler(form, edge, std::move(ticks)); };
    // Read once, here: the pitch axis is made for the sound outWave holds at this moment.
    const int samples = outWave.getCount();
    const int rate = outWave.rate;

    layout.beginGroup();
    place(label(wave, waveTitle, ruler(Edge::below, waveformTimeTicks(width)),
                ruler(Edge::beside, envelopeTicks(wave->GetSize().y))));
    place(label(spectrum, spectrumTitle, ruler(Edge::below, frequencyTicks(width)),
                ruler(Edge::beside, levelTicks(spectrum->GetSize().y))));
    // The frame can be sized only now, since its rectangle depends on everything placed since
    // beginGroup().
    frameNamed(form, "upperFrame")->SetSize(layout.endGroup());

    layout.beginGroup();
    place(label(envelope, envelopeTitle, ruler(Edge::below, frequencyTicks(width)),
                ruler(Edge::beside, levelTicks(envelope->GetSize().y))));
    place(label(pitch, pitchTitle, ruler(Edge::below, pitchTimeTicks(width, samples, rate)),
                ruler(Edge::beside, centsTicks(pitch->GetSize().y))));
    frameNamed(form, "lowerFrame")->SetSize(layout.endGroup());
}

FormLabels::Labelled FormLabels::label(CurvePanel* panel, const wxString& title, AxisRuler* axis, AxisRuler* scale)
{
    auto* text = new wxStaticText(form, wxID_ANY, title);
    text->SetFont(form->GetFont().Bold());
    labelled.push_back({panel, text, axis, scale});
    // Returned by value, so the caller's copy stays valid when a later push_back moves the
    // vector's items.
    return labelled.back();
}

void FormLabels::place(const Labelled& item)
{
    const wxSize panelSize = item.panel->GetSize();
    PanelMarks marks;
    marks.title = item.title->GetBestSize();
    // The rulers are measured for the panel's length but may be larger; their origins tell the
    // layout how far to shift them so that they line up with the panel's edges.
    marks.axis = item.axis->fittingSize(panelSize.x);
    marks.axisOrigin = item.axis->origin();
    marks.scale = item.scale->fittingSize(panelSize.y);
    marks.scaleOrigin = item.scale->origin();
    const PanelPlace place = layout.placePanel(panelSize, marks);
    item.title->SetSize(place.title);
    // Moved, never resized: the panel's size is its curves' length.
    item.panel->Move(place.panel.GetPosition());
    item.axis->SetSize(place.axis);
    item.scale->SetSize(place.scale);
}
