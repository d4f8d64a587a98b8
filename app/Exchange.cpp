#include "Exchange.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>

const char* const notANumberMessage = "Please enter a number.";
const char* const notAnIntegerMessage = "Please enter an integer.";

std::string formatReal(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

namespace {

bool isBlank(char c)
{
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

// from_chars takes no plus sign, which a typed number may carry.
std::string_view withoutPlus(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

template <typename Number, typename... Format>
std::optional<Number> parseWhole(std::string_view text, Format... format)
{
    text = withoutPlus(trimBlanks(text));
    Number value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, format...);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::string controlText(wxWindow* window)
{
    auto* box = wxDynamicCast(window, wxTextCtrl);
    return box != nullptr ? box->GetValue().ToStdString() : std::string();
}

void setControlText(wxWindow* window, const wxString& text)
{
    if (auto* box = wxDynamicCast(window, wxTextCtrl))
        box->ChangeValue(text);
}

bool refuse(wxWindow* control, const char* message)
{
    showMessage(wxGetTopLevelParent(control), message);
    control->SetFocus();
    if (auto* box = wxDynamicCast(control, wxTextCtrl))
        box->SelectAll();
    return false;
}

}  // namespace

std::optional<double> parseReal(std::string_view text)
{
    return parseWhole<double>(text, std::chars_format::general);
}

std::optional<int> parseInteger(std::string_view text)
{
    return parseWhole<int>(text, 10);
}

bool RealValidator::TransferToWindow()
{
    setControlText(GetWindow(), formatReal(*value));
    return true;
}

bool RealValidator::TransferFromWindow()
{
    const auto number = parseReal(controlText(GetWindow()));
    if (!number)
        return refuse(GetWindow(), notANumberMessage);
    *value = static_cast<float>(*number);
    return true;
}

bool IntegerValidator::TransferToWindow()
{
    setControlText(GetWindow(), wxString::Format("%d", *value));
    return true;
}

bool IntegerValidator::TransferFromWindow()
{
    const auto number = parseInteger(controlText(GetWindow()));
    if (!number)
        return refuse(GetWindow(), notAnIntegerMessage);
    *value = *number;
    return true;
}

bool LabelValidator::TransferToWindow()
{
    auto* label = wxDynamicCast(GetWindow(), wxStaticText);
    if (label != nullptr) {
        label->SetLabel(*value);
        // A static text wraps its words within its box, like the form's message line.
        label->Wrap(label->GetSize().GetWidth());
        shown = label->GetLabel();
    }
    return true;
}

bool LabelValidator::TransferFromWindow()
{
    // Wrapping put line breaks into the label; the member keeps its own text.
    auto* label = wxDynamicCast(GetWindow(), wxStaticText);
    if (label != nullptr && label->GetLabel() != shown)
        *value = label->GetLabel();
    return true;
}

void showMessage(wxWindow* owner, const wxString& text)
{
    wxMessageBox(text, "Tonalis1", wxOK | wxICON_EXCLAMATION, owner);
}
