#pragma once

// Quoting text from a file in a message.

#include <string>
#include <string_view>

// The word in double quotes as a message box or a terminal can show it:
// its first 40 characters at most (then "..."), with control characters
// (\x00, \x1B), characters that show nothing or turn the text around
// (\u0085, \uFEFF, \u202E) and bytes that are not UTF-8 (\xFF) escaped, so
// that a hostile file can neither flood nor garble the message.
std::string quoteForMessage(std::string_view word);
