/*
 * Turns key events into note starts and ends. press() maps a key code to a semitone, adds the
 * current octave and stores the note under that key. release() looks that note up instead of
 * working it out again, so an octave shift in between cannot leave it sounding.
 */
#include "ComputerKeyboard.h"

#include "NoteName.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Each row's keys from C upwards, white and black keys in piano order.
constexpr std::string_view lowerRow = "ZSXDCVGBHNJM";
constexpr std::string_view upperRow = "Q2W3ER5T6Y7U";

}  // namespace

ComputerKeyboard::ComputerKeyboard(std::function<void(int note, bool on)> play) : play(std::move(play)) {}

std::optional<int> ComputerKeyboard::semitoneOf(int keyCode)
{
    if (keyCode <= 0 || keyCode > 127)
        return std::nullopt;
    const char key = static_cast<char>(std::toupper(keyCode));
    if (const size_t at = lowerRow.find(key); at != std::string_view::npos)
        return static_cast<int>(at);
    // W is at index 2 of the upper row, so it gives 12 + 2 = 14.
    if (const size_t at = upperRow.find(key); at != std::string_view::npos)
        return 12 + static_cast<int>(at);
    return std::nullopt;
}

bool ComputerKeyboard::press(int keyCode)
{
    const std::optional<int> semitone = semitoneOf(keyCode);
    if (!semitone)
        return false;
    if (down.contains(keyCode))
        return true;  // auto-repeat
    const int note = lowestNote() + *semitone;
    // In octave 8 the lower row starts at 108, so U would be 131, past MIDI's 127. Such a key
    // counts as handled but is not stored, so its release() returns false.
    if (note > highestNote)
        return true;
    down[keyCode] = note;
    ++started;
    play(note, true);
    return true;
}

bool ComputerKeyboard::release(int keyCode)
{
    const auto key = down.find(keyCode);
    if (key == down.end())
        return false;
    const int note = key->second;
    // Erased before the search below, or the key would find itself and its note would never end.
    down.erase(key);
    // Another key may still hold the same note (after an octave shift).
    const bool stillHeld = std::any_of(down.begin(), down.end(), [note](const auto& k) { return k.second == note; });
    if (!stillHeld)
        play(note, false);
    return true;
}

void ComputerKeyboard::releaseAll()
{
    while (!down.empty())
        release(down.begin()->first);
}

void ComputerKeyboard::shiftOctave(int octaves)
{
    lowestRowOctave = std::clamp(lowestRowOctave + octaves, lowestOctave, highestOctave);
}

int ComputerKeyboard::highestKeyNote() const
{
    return std::min(lowestNote() + 23, highestNote);
}

std::string ComputerKeyboard::rangeText() const
{
    return noteName(lowestNote()) + "\u2013" + noteName(highestKeyNote());
}

std::vector<int> ComputerKeyboard::heldNotes() const
{
    std::vector<int> notes;
    for (const auto& [key, note] : down)
        notes.push_back(note);
    // The map is ordered by key code, not by pitch, and unique() needs equal notes side by side.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}
