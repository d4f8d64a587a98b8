#pragma once

// File > Import Sound's question: where in the sound the analysed second
// starts (where the sound itself starts, its leading silence skipped, unless
// a time is given) and how many partials the design may have at most. OK
// only closes it over settings an import can use; anything else says so in
// a box and keeps the dialog open.

#include "SoundImport.h"

#include <wx/dialog.h>

#include <optional>

class wxCheckBox;
class wxTextCtrl;

class ImportSoundDialog : public wxDialog {
public:
    ImportSoundDialog(wxWindow* parent, const wxString& soundName, const ImportSettings& initial);

    // The settings the controls hold, when an import can use them.
    std::optional<ImportSettings> settings() const;
    bool Validate() override;

    wxCheckBox* fromOnsetBox() const { return fromOnset; }
    wxTextCtrl* startBox() const { return start; }
    wxTextCtrl* partialsBox() const { return partials; }

private:
    std::optional<double> startSeconds() const;
    std::optional<int> partialCount() const;

    wxCheckBox* fromOnset = nullptr;
    wxTextCtrl* start = nullptr;
    wxTextCtrl* partials = nullptr;
};
