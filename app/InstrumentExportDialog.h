#pragma once

// File > Export Instrument's first question: which file type, at which
// sample rate, which keys (lowest to highest, as names or numbers) and how
// far apart the sampled notes lie. OK only closes it over settings that make an instrument; a key
// that is no key says so in a box and keeps the dialog open.

#include "InstrumentFile.h"
#include "KeyZones.h"
#include "SamplerInstrument.h"

#include <wx/dialog.h>

#include <optional>

class wxChoice;
class wxStaticText;
class wxTextCtrl;

struct InstrumentExportSettings {
    InstrumentFormat format = InstrumentFormat::soundFont2;
    int rate = instrumentRates[0];
    KeyRange keys = everyMidiKey;
    int step = 1;
};

class InstrumentExportDialog : public wxDialog {
public:
    InstrumentExportDialog(wxWindow* parent, const InstrumentExportSettings& initial);

    // The settings the controls hold, when they make an instrument.
    std::optional<InstrumentExportSettings> settings() const;
    // Says what is wrong in a box when the settings make no instrument.
    bool Validate() override;

    wxChoice* typeChoice() const { return type; }
    wxChoice* rateChoice() const { return rate; }
    wxTextCtrl* lowestKeyBox() const { return lowest; }
    wxTextCtrl* highestKeyBox() const { return highest; }
    wxChoice* stepChoice() const { return step; }
    wxStaticText* summaryLine() const { return summary; }

private:
    void showSummary();

    wxChoice* type = nullptr;
    wxChoice* rate = nullptr;
    wxTextCtrl* lowest = nullptr;
    wxTextCtrl* highest = nullptr;
    wxChoice* step = nullptr;
    wxStaticText* summary = nullptr;
};
