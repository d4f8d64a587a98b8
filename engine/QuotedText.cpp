#include "QuotedText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Bytes in the UTF-8 sequence that starts at text[i], or 0 when none does.
size_t utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(i);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

char32_t decodeUtf8(std::string_view sequence)
{
    static constexpr unsigned leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(sequence[0]) & leadBits[sequence.size()];
    for (size_t k = 1; k < sequence.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    return code;
}

// Characters that show nothing, or turn the text around them, in a message
// box or a terminal: a word made of them would look like some other word.
bool isInvisible(char32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
}

}  // namespace

std::string quoteForMessage(std::string_view word)
{
    constexpr int maxShown = 40;
    std::string out = "\"";
    size_t i = 0;
    for (int shown = 0; i < word.size() && shown < maxShown; ++shown) {
        const size_t length = utf8SequenceLength(word, i);
        const auto lead = static_cast<unsigned char>(word[i]);
        char escape[16] = "";
        if (length == 0 || lead < 0x20 || lead == 0x7F)
            std::snprintf(escape, sizeof escape, "\\x%02X", lead);
        else if (const char32_t code = decodeUtf8(word.substr(i, length)); isInvisible(code))
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
        if (escape[0] != '\0')
            out += escape;
        else
            out += word.substr(i, length);
        i += std::max<size_t>(length, 1);
    }
    if (i < word.size())
        out += "...";
    return out + "\"";
}

