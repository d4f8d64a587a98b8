/*
 * Shows a render's progress in a modal dialog by polling a callback from a timer until the
 * callback returns nothing. Cancel is left to the dialog's standard handling and does not touch
 * the render.
 */
#include "RenderWait.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// Often enough for the bar to move smoothly, and to end the wait promptly.
constexpr int pollMilliseconds = 50;
}

RenderWait::RenderWait(wxWindow* parent, const wxString& title, Progress progress)
    : wxDialog(parent, wxID_ANY, title), progress(std::move(progress)), timer(this)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Rendering the sound of the design first"), 0, wxALL, 12);
    gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(320, -1));
    column->Add(gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    percentage = new wxStaticText(this, wxID_ANY, "0%");
    column->Add(percentage, 0, wxALL, 12);
    // The Cancel button is also what Esc presses.
    column->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxALL | wxEXPAND, 12);
    SetSizerAndFit(column);
    CentreOnParent();

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
    // ShowModal triggers this event, so polling starts with the dialog and not in the constructor,
    // where EndModal would have no modal loop to end.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        timer.Start(pollMilliseconds);
        event.Skip();
    });
}

void RenderWait::poll()
{
    const std::optional<double> done = progress();
    if (!done) {
        // Stopped first, so that no later tick can call EndModal a second time.
        timer.Stop();
        EndModal(wxID_OK);
        return;
    }
    // Truncated, not rounded: 0.426 shows as 42%, and 100% appears only at 1.0.
    const int percent = static_cast<int>(*done * 100.0);
    gauge->SetValue(percent);
    percentage->SetLabel(wxString::Format("%d%%", percent));
}
