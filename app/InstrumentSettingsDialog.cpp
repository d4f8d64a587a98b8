/*
 * Lets the user hear the instrument's settings while choosing them. Each change of a spin control
 * sends the complete settings to the tryOut callback, not just the changed one. The dialog neither
 * keeps nor undoes anything: whoever opened it reads settings() after OK, or restores the earlier
 * ones after Cancel.
 */
#include "InstrumentSettingsDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

InstrumentSettingsDialog::InstrumentSettingsDialog(wxWindow* parent, const InstrumentSettings& initial,
                                                   std::function<void(const InstrumentSettings&)> tryOut)
    : wxDialog(parent, wxID_ANY, "Instrument Settings"), tryOut(std::move(tryOut))
{
    // Held to the ranges first, so that each control starts on a value it can show.
    const InstrumentSettings shown = initial.held();
    level = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 lowestLevelDb, highestLevelDb, shown.levelDb, 0.5);
    level->SetDigits(1);
    release = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                   InstrumentSettings::shortestRelease, InstrumentSettings::longestRelease,
                                   shown.releaseSeconds, 0.01);
    release->SetDigits(3);
    velocity = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              fullVelocity, shown.keysVelocity);

    // Three columns: the label, the box, and the unit with its range.
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    const auto addRow = [&](const char* label, wxWindow* box, const wxString& unit) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(box, 0, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
    };
    // The minus sign here is not ASCII, so the text is decoded as UTF-8 explicitly.
    addRow("&Level:", level, wxString::FromUTF8("dB (\u221260 to +12; 0 plays notes at their own level)"));
    addRow("&Release:", release, "seconds (0.001 to 5): how long a let-go note fades out");
    addRow("Keys' &velocity:", velocity,
           wxString::Format("1 to 127 (127 plays the design at its own level; at %d, eight notes stay below "
                            "full scale)",
                            chordVelocity));

    auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 12);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(all);

    // Taking the base class wxEvent lets one handler serve both kinds of spin control, whose
    // events differ in type.
    const auto changed = [this](wxEvent&) {
        // The member is named through this because the constructor's parameter of the same name
        // has been moved from. An empty function would throw when called, so it is tested first.
        if (this->tryOut)
            this->tryOut(settings());
    };
    Bind(wxEVT_SPINCTRLDOUBLE, changed);
    Bind(wxEVT_SPINCTRL, changed);
}

InstrumentSettings InstrumentSettingsDialog::settings() const
{
    InstrumentSettings chosen;
    chosen.levelDb = level->GetValue();
    chosen.releaseSeconds = release->GetValue();
    chosen.keysVelocity = velocity->GetValue();
    // Goes through held() like the settings read from the configuration, so the callback and the
    // caller get values within range.
    return chosen.held();
}
