/*
 * Turns a whole word into an int or a float with std::from_chars, writing the output only when a
 * value was read. Both parsers strip the sign themselves, parse the magnitude and put the sign
 * back. from_chars reports a real too small and one too large with the same error, so parseReal
 * asks isTiny which it was; parseTypedReal builds on parseReal.
 */
#include "NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool startsWithHexPrefix(std::string_view digits)
{
    return digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
}

// Whether an unsigned number that even a double cannot hold is tiny rather
// than huge: a negative exponent, or no whole part.
bool isTinyMagnitude(std::string_view digits)
{
    const bool hex = startsWithHexPrefix(digits);
    const size_t exponent = digits.find_first_of(hex ? "pP" : "eE");
    // The number is already known to be out of range, so its exponent's sign settles it: 1e-400 is
    // tiny, 1e400 is huge.
    if (exponent != std::string_view::npos)
        return exponent + 1 < digits.size() && digits[exponent + 1] == '-';
    const std::string_view whole = digits.substr(hex ? 2 : 0, digits.find('.') - (hex ? 2 : 0));
    return whole.find_first_not_of('0') == std::string_view::npos;
}

template <typename T>
std::errc parseWhole(std::string_view digits, T& value, std::chars_format format)
{
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value, format);
    // Unread text outranks a range error, so 1e99x is not a number rather than out of range.
    return stop == end ? error : std::errc::invalid_argument;
}

// A number without its sign, which from_chars would otherwise accept once more.
std::errc parseUnsignedReal(std::string_view digits, float& value)
{
    auto format = std::chars_format::general;
    if (startsWithHexPrefix(digits)) {
        // from_chars takes hexadecimal digits without the prefix and would stop at the x of 0x1p3.
        digits.remove_prefix(2);
        format = std::chars_format::hex;
    }
    if (digits.empty() || digits[0] == '+' || digits[0] == '-')
        return std::errc::invalid_argument;
    return parseWhole(digits, value, format);
}

bool isTiny(std::string_view digits)
{
    double wide = 0.0;
    // A double still holds 1e-50 and 1e50, so comparing with 1 tells them apart; hexadecimal goes
    // straight to the check on the text.
    if (!startsWithHexPrefix(digits) && parseWhole(digits, wide, std::chars_format::general) == std::errc())
        return std::fabs(wide) < 1.0;
    return isTinyMagnitude(digits);
}

}  // namespace

NumberStatus parseInteger(std::string_view word, int& value)
{
    std::string_view digits = word;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return NumberStatus::notANumber;
    // Wider than int, so that -2147483648 can pass while 2147483648 is refused below.
    long long magnitude = 0;
    auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc())
        return NumberStatus::outOfRange;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return NumberStatus::outOfRange;
    value = static_cast<int>(signedValue);
    return NumberStatus::ok;
}

NumberStatus parseReal(std::string_view word, float& value)
{
    std::string_view digits = word;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    float magnitude = 0.0f;
    const std::errc error = parseUnsignedReal(digits, magnitude);
    if (error == std::errc::result_out_of_range) {
        if (!isTiny(digits))
            return NumberStatus::outOfRange;
        // The sign still applies below, so -1e-50 reads as negative zero.
        magnitude = 0.0f;
    } else if (error != std::errc()) {
        return NumberStatus::notANumber;
    }
    value = negative ? -magnitude : magnitude;
    return std::isfinite(value) ? NumberStatus::ok : NumberStatus::notFinite;
}

std::optional<float> parseTypedReal(std::string_view word)
{
    float value = 0.0f;
    switch (parseReal(word, value)) {
    case NumberStatus::ok:
    case NumberStatus::notFinite:
        return value;
    case NumberStatus::outOfRange:
        // parseReal has not written value here, so the sign comes from the word: -1e50 gives minus
        // infinity.
        return word.starts_with('-') ? -INFINITY : INFINITY;
    case NumberStatus::notANumber:
        break;
    }
    return std::nullopt;
}
