#pragma once

// Numbers read from text the way scanf reads them, independent of the locale,
// except that the whole word must be the number: "12.5" is not an integer
// and "1,5" is not a real.

#include <optional>
#include <string_view>

enum class NumberStatus {
    ok,
    notANumber,
    outOfRange,  // an integer beyond int, or a real beyond single precision
    notFinite,   // "inf", "nan" and the like; the value is still given
};

// Optional sign, then decimal digits.
NumberStatus parseInteger(std::string_view word, int& value);
// Optional sign, then any decimal notation (with or without point and
// exponent) or hexadecimal after "0x". A number too small for single
// precision reads as 0, as scanf has it.
NumberStatus parseReal(std::string_view word, float& value);

// A real number as a person types it, say a pitch: like parseReal, but one
// too large for single precision is still a number, held as an infinity of
// its sign, and "inf" or "nan" are taken as they are. Empty when the word is
// not a number at all.
std::optional<float> parseTypedReal(std::string_view word);
