/*
 * Carries values between the form's controls and the members its validators point at. Towards the
 * window a member is formatted and put into its control; back from it the text is trimmed and
 * parsed, and the member is written only when that succeeds. Otherwise refuseText reports the
 * problem and its false becomes the validator's answer. The validators hold bare pointers, and
 * their clones share them, so the members must outlive the controls.
 */
#include "Exchange.h"

#include "NumberText.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>

const char* const notANumberMessage = "Please enter a number.";
const char* const notAnIntegerMessage = "Please enter an integer.";

std::string formatReal(float value)
{
    // Six significant digits with sign and exponent fit easily in 32 characters, so the result's
    // error code needs no check. 440 gives "440" and 1234567 gives "1.23457e+06".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

namespace {

bool isBlank(char c)
{
    // A fixed list, so that the locale has no say in what counts as a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string textOf(wxWindow* window)
{
    auto* box = dynamic_cast<wxTextCtrl*>(window);
    return box != nullptr ? box->GetValue().ToStdString() : std::string();
}

void setControlText(wxWindow* window, const wxString& text)
{
    // ChangeValue sends no text event, so filling the box does not look like typing.
    if (auto* box = dynamic_cast<wxTextCtrl*>(window))
        box->ChangeValue(text);
}

bool refuseText(wxWindow* control, const char* message)
{
    // The box is modal, so the focus is set once it has closed; selecting the text lets the next
    // typing replace it.
    showMessage(wxGetTopLevelParent(control), message);
    control->SetFocus();
    if (auto* box = dynamic_cast<wxTextCtrl*>(control))
        box->SelectAll();
    return false;
}

}  // namespace

std::optional<float> readReal(std::string_view text)
{
    return parseTypedReal(trimBlanks(text));
}

std::optional<int> readInteger(std::string_view text)
{
    int value = 0;
    if (parseInteger(trimBlanks(text), value) != NumberStatus::ok)
        return std::nullopt;
    return value;
}

bool RealValidator::TransferToWindow()
{
    setControlText(GetWindow(), formatReal(*value));
    return true;
}

bool RealValidator::TransferFromWindow()
{
    const auto number = readReal(textOf(GetWindow()));
    if (!number)
        return refuseText(GetWindow(), notANumberMessage);
    *value = *number;
    return true;
}

bool IntegerValidator::TransferToWindow()
{
    setControlText(GetWindow(), wxString::Format("%d", *value));
    return true;
}

bool IntegerValidator::TransferFromWindow()
{
    const auto number = readInteger(textOf(GetWindow()));
    if (!number)
        return refuseText(GetWindow(), notAnIntegerMessage);
    *value = *number;
    return true;
}

bool LabelValidator::TransferToWindow()
{
    auto* label = dynamic_cast<wxStaticText*>(GetWindow());
    if (label != nullptr) {
        label->SetLabel(*value);
        // A static text wraps its words within its box, like the form's message line.
        label->Wrap(label->GetSize().GetWidth());
        // Read back after Wrap, so it holds the added line breaks and can be compared with the
        // label later.
        shown = label->GetLabel();
    }
    return true;
}

bool LabelValidator::TransferFromWindow()
{
    // Wrapping put line breaks into the label; the member keeps its own text.
    auto* label = dynamic_cast<wxStaticText*>(GetWindow());
    // A label still equal to `shown` leaves the member alone; only one that has been changed since
    // the last transfer is taken over.
    if (label != nullptr && label->GetLabel() != shown)
        *value = label->GetLabel();
    return true;
}

void showMessage(wxWindow* owner, const wxString& text)
{
    wxMessageBox(text, "Tonalis1", wxOK | wxICON_EXCLAMATION, owner);
}
