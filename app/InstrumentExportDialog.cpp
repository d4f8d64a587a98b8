/*
 * Lets the user choose the file type, rate, key range and sampling step, and shows how many notes
 * that makes. settings() is the one place where the controls are read: the summary line is
 * refreshed from it on each change, and Validate relies on it when OK is pressed. The choices
 * store no values of their own, only positions, so the constructor and settings() must agree on
 * how a position maps to a value.
 */
#include "InstrumentExportDialog.h"

#include "Exchange.h"
#include "NoteName.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <iterator>

namespace {

// The length goes along because a view need not end in a null character.
wxString fromView(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Why the text is no key, or nothing when it is one.
std::optional<wxString> keyComplaint(const wxString& text)
{
    // Spaces around the key are ignored, just as settings() ignores them; the complaint quotes the
    // text as typed.
    if (parseNote(text.Strip(wxString::both).utf8_string()))
        return std::nullopt;
    return wxString::FromUTF8("\u201c") + text + wxString::FromUTF8("\u201d is not a key: type a name such as C3 or "
                                                                    "F#4, or a note number from 0 to 127.");
}

// "44,100 Hz", and the design's own rate said so.
wxString rateText(int hertz)
{
    // 44100 splits into 44 and 100; the zero padding keeps 48000 from reading "48,0 Hz".
    wxString text = wxString::Format("%d,%03d Hz", hertz / 1000, hertz % 1000);
    return hertz == designRate ? text + " (the design's own)" : text;
}

}  // namespace

InstrumentExportDialog::InstrumentExportDialog(wxWindow* parent, const InstrumentExportSettings& initial)
    : wxDialog(parent, wxID_ANY, "Export Instrument")
{
    type = new wxChoice(this, wxID_ANY);
    for (const InstrumentFileType& fileType : instrumentFileTypes())
        type->Append(fromView(fileType.description) + " (." + fromView(fileType.extension) + ")");
    // settings() looks the format up by this position in instrumentFileTypes(), so sfz has to stay
    // the second entry there.
    type->SetSelection(initial.format == InstrumentFormat::sfz ? 1 : 0);
    rate = new wxChoice(this, wxID_ANY);
    for (const int offered : instrumentRates)
        rate->Append(rateText(offered));
    const auto chosenRate = std::find(std::begin(instrumentRates), std::end(instrumentRates), initial.rate);
    // A rate that is not on offer falls back to the first one.
    rate->SetSelection(chosenRate == std::end(instrumentRates) ? 0 : static_cast<int>(chosenRate - std::begin(instrumentRates)));
    lowest = new wxTextCtrl(this, wxID_ANY, noteName(initial.keys.low));
    highest = new wxTextCtrl(this, wxID_ANY, noteName(initial.keys.high));
    step = new wxChoice(this, wxID_ANY);
    for (int semitones = smallestKeyStep; semitones <= largestKeyStep; ++semitones)
        step->Append(stepText(semitones));
    // Position 0 is smallestKeyStep; settings() adds it back.
    step->SetSelection(initial.step - smallestKeyStep);
    // Made with its longest text, so that the dialog fits every text it shows.
    summary = new wxStaticText(this, wxID_ANY, "Give the lowest and the highest key.");

    auto* keys = new wxBoxSizer(wxHORIZONTAL);
    keys->Add(lowest, 0, wxALIGN_CENTER_VERTICAL);
    keys->Add(new wxStaticText(this, wxID_ANY, "to"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    keys->Add(highest, 0, wxALIGN_CENTER_VERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "File &type:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(type, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Sample &rate:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(rate, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Keys:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(keys);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Sampled:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(step, 0, wxEXPAND);
    // Leaves the label column empty, so that the summary stands under the boxes.
    grid->AddSpacer(0);
    grid->Add(summary);

    auto* buttons = new wxStdDialogButtonSizer();
    // Enter exports, as in any dialog.
    auto* exportButton = new wxButton(this, wxID_OK, "&Export...");
    exportButton->SetDefault();
    buttons->AddButton(exportButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 12);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(all);

    // Text and choice events travel up from the controls to the dialog, so two bindings cover all
    // five. They come after the controls are made, since showSummary reads every one of them; the
    // call below fills the line for the initial settings.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { showSummary(); });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { showSummary(); });
    showSummary();
}

std::optional<InstrumentExportSettings> InstrumentExportDialog::settings() const
{
    const std::optional<int> low = parseNote(lowest->GetValue().Strip(wxString::both).utf8_string());
    const std::optional<int> high = parseNote(highest->GetValue().Strip(wxString::both).utf8_string());
    // Equal keys pass and make a range of one key.
    if (!low || !high || *low > *high)
        return std::nullopt;
    InstrumentExportSettings chosen;
    // With nothing selected the position is -1, which would index before the table; the first
    // entry is taken instead. The rate and the step are guarded in the same way.
    chosen.format = instrumentFileTypes()[static_cast<size_t>(std::max(type->GetSelection(), 0))].format;
    chosen.rate = instrumentRates[std::max(rate->GetSelection(), 0)];
    chosen.keys = {*low, *high};
    chosen.step = std::max(step->GetSelection(), 0) + smallestKeyStep;
    return chosen;
}

bool InstrumentExportDialog::Validate()
{
    // Each box is checked alone first, so that once both hold keys, the only reason left for
    // settings() to fail is their order.
    for (wxTextCtrl* box : {lowest, highest}) {
        if (const std::optional<wxString> complaint = keyComplaint(box->GetValue())) {
            showMessage(this, *complaint);
            box->SetFocus();
            box->SelectAll();
            return false;
        }
    }
    if (!settings()) {
        showMessage(this, "The lowest key lies above the highest: give the lower one first.");
        lowest->SetFocus();
        return false;
    }
    return true;
}

void InstrumentExportDialog::showSummary()
{
    // Half-typed keys are normal here, so this asks in the line itself where Validate would open a
    // box.
    const std::optional<InstrumentExportSettings> chosen = settings();
    if (!chosen) {
        summary->SetLabel("Give the lowest and the highest key.");
        return;
    }
    // Counts the zones the range splits into, one note for each, so the number follows both the
    // keys and the step.
    const size_t notes = keyZones(chosen->keys, chosen->step).size();
    summary->SetLabel(wxString::Format("%zu %s, one second each", notes, notes == 1 ? "note" : "notes"));
    // The new text may differ in width, so the line is placed again.
    Layout();
}
