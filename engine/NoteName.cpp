/*
 * Converts between MIDI note numbers, frequencies and names. parseNote tries the text as a whole
 * number first, then as letter, accidentals and octave; both paths end in inNoteRange, so a result
 * lies within 0 to 127 or is empty. noteFrequency and noteName do not check the range of their
 * argument.
 */
#include "NoteName.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

constexpr std::array<const char*, 12> pitchClassNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};

// Semitones of a natural note's letter above C.
std::optional<int> letterSemitone(char letter)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return std::nullopt;
    }
}

// The whole of text as a decimal integer, sign allowed.
std::optional<int> wholeInteger(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing must stop exactly at the end, so "4x" fails. from_chars accepts a minus sign but no
    // plus.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<int> inNoteRange(std::optional<int> note)
{
    if (note && *note >= lowestNote && *note <= highestNote)
        return note;
    return std::nullopt;
}

}  // namespace

double noteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::string noteName(int note)
{
    // The second remainder makes negative notes work: -1 gives pitch class 11, and the octave is
    // then (-1 - 11) / 12 - 1 = -2.
    const int pitchClass = ((note % 12) + 12) % 12;
    const int octave = (note - pitchClass) / 12 - 1;
    return pitchClassNames[static_cast<size_t>(pitchClass)] + std::to_string(octave);
}

std::optional<int> parseNote(std::string_view text)
{
    if (const std::optional<int> number = wholeInteger(text))
        return inNoteRange(number);
    if (text.empty())
        return std::nullopt;
    const std::optional<int> natural = letterSemitone(text.front());
    if (!natural)
        return std::nullopt;
    int semitone = *natural;
    size_t i = 1;
    for (; i < text.size() && (text[i] == '#' || text[i] == 'b'); ++i)
        semitone += text[i] == '#' ? 1 : -1;
    const std::optional<int> octave = wholeInteger(text.substr(i));
    // Bounding the octave first keeps the multiplication below from overflowing.
    if (!octave || *octave < -1 || *octave > 9)
        return std::nullopt;
    // Accidentals may cross an octave: Cb4 is 5 * 12 - 1 = 59, which noteName calls B3. G#9 comes
    // to 128 and is refused.
    return inNoteRange((*octave + 1) * 12 + semitone);
}
