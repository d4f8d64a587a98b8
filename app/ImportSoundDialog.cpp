/*
 * Asks how a sound is to be imported and turns what the controls hold into settings. The start box
 * counts only while the check box is off, and a handler greys it out otherwise. One helper parses
 * each text box; Validate uses both to complain when OK is pressed, and settings() uses them again
 * to build the result, so the two agree on what is acceptable.
 */
#include "ImportSoundDialog.h"

#include "Exchange.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

ImportSoundDialog::ImportSoundDialog(wxWindow* parent, const wxString& soundName, const ImportSettings& initial)
    : wxDialog(parent, wxID_ANY, "Import Sound")
{
    fromOnset = new wxCheckBox(this, wxID_ANY, "Start where the sound &starts");
    // A missing start time stands for the onset: the box is then ticked, and the start box shows
    // zero, disabled.
    fromOnset->SetValue(!initial.fromSeconds);
    start = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(formatReal(static_cast<float>(initial.fromSeconds.value_or(0.0)))));
    start->Enable(initial.fromSeconds.has_value());
    partials = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", initial.maxPartials));

    auto* startRow = new wxBoxSizer(wxHORIZONTAL);
    startRow->Add(start, 0, wxALIGN_CENTER_VERTICAL);
    startRow->Add(new wxStaticText(this, wxID_ANY, "seconds into the sound"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Fills the label column, so that the check box lines up with the boxes below it.
    grid->AddSpacer(0);
    grid->Add(fromOnset);
    grid->Add(new wxStaticText(this, wxID_ANY, "Or start &at:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(startRow);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Partials, at most:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(partials);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* importButton = new wxButton(this, wxID_OK, "&Import");
    importButton->SetDefault();
    buttons->AddButton(importButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, wxID_ANY, "One second of " + soundName + " becomes the design."), 0,
             wxLEFT | wxRIGHT | wxTOP, 12);
    all->Add(grid, 0, wxALL, 12);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(all);

    fromOnset->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { start->Enable(!fromOnset->GetValue()); });
}

std::optional<double> ImportSoundDialog::startSeconds() const
{
    const std::optional<float> seconds = readReal(start->GetValue().utf8_string());
    // Negated rather than written as < 0, because a NaN fails every comparison and is refused this
    // way too; 0 itself passes.
    if (!seconds || !(*seconds >= 0.0f))
        return std::nullopt;
    return *seconds;
}

std::optional<int> ImportSoundDialog::partialCount() const
{
    const std::optional<int> count = readInteger(partials->GetValue().utf8_string());
    // Both ends are allowed: 1 and mostImportPartials pass, 0 and mostImportPartials + 1 do not.
    if (!count || *count < 1 || *count > mostImportPartials)
        return std::nullopt;
    return count;
}

std::optional<ImportSettings> ImportSoundDialog::settings() const
{
    const std::optional<int> count = partialCount();
    if (!count)
        return std::nullopt;
    ImportSettings chosen;
    chosen.maxPartials = *count;
    // The start text is read only with the box off, so a bad entry left in the disabled box does
    // not stop an import.
    if (!fromOnset->GetValue()) {
        chosen.fromSeconds = startSeconds();
        if (!chosen.fromSeconds)
            return std::nullopt;
    }
    return chosen;
}

bool ImportSoundDialog::Validate()
{
    // The OK button runs Validate, and false keeps the dialog open. The start is checked first, so
    // with both boxes wrong the user hears of one at a time; the faulty text is selected, ready to
    // be typed over.
    if (!fromOnset->GetValue() && !startSeconds()) {
        showMessage(this, "The start is a time in seconds, 0 or more.");
        start->SetFocus();
        start->SelectAll();
        return false;
    }
    if (!partialCount()) {
        showMessage(this, "The partials are a whole number from 1 to " + std::to_string(mostImportPartials) + ".");
        partials->SetFocus();
        partials->SelectAll();
        return false;
    }
    return true;
}
