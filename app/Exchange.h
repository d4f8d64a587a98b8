#pragma once

// Data exchange between the form's controls and its members. Each validator
// ties one control to one member; reading text that is not a number shows
// the message box, puts the focus on the control and stops the exchange
// there, so the members after it keep their values.

#include <optional>
#include <string>
#include <string_view>

#include <wx/string.h>
#include <wx/validate.h>

// printf's "%g" with six significant digits, whatever the locale.
std::string formatReal(float value);
// A real number with blanks allowed around it; nothing else.
std::optional<float> readReal(std::string_view text);
// A decimal integer with an optional sign and blanks allowed around it.
std::optional<int> readInteger(std::string_view text);

extern const char* const notANumberMessage;      // "Please enter a number."
extern const char* const notAnIntegerMessage;    // "Please enter an integer."

// A real member shown in a text box.
class RealValidator : public wxValidator {
public:
    explicit RealValidator(float* value) : value(value) {}
    wxObject* Clone() const override { return new RealValidator(*this); }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    bool Validate(wxWindow*) override { return true; }

private:
    float* value;
};

// An integer member shown in a text box.
class IntegerValidator : public wxValidator {
public:
    explicit IntegerValidator(int* value) : value(value) {}
    wxObject* Clone() const override { return new IntegerValidator(*this); }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    bool Validate(wxWindow*) override { return true; }

private:
    int* value;
};

// A text member shown as the label of a static text.
class LabelValidator : public wxValidator {
public:
    explicit LabelValidator(wxString* value) : value(value) {}
    wxObject* Clone() const override { return new LabelValidator(*this); }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    bool Validate(wxWindow*) override { return true; }

private:
    wxString* value;
    wxString shown;  // the label as wrapped for the box, which stands for *value
};

// The application's message box: caption "Tonalis1", an OK button and the
// exclamation icon, owned by `owner`.
void showMessage(wxWindow* owner, const wxString& text);
