/*
 * Maps notes to key rectangles and points back to notes; the white edges come from whiteKeyEdge(),
 * so neighbouring white keys meet without a gap, and noteAt() tests the same rectangles that key()
 * gives.
 */
#include "PianoLayout.h"

#include <algorithm>

namespace {

// The white key that each pitch class stands on, or, for a black key, the
// white key to its left.
constexpr int whiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

int whiteKeyEdge(const PianoLayout& layout, int whiteKeys)
{
    // Multiplying before dividing keeps rounding from adding up: 600 pixels over 5 octaves put
    // edges at 17 and 34, and edge 35 at exactly 600.
    return static_cast<int>(static_cast<long long>(layout.width) * whiteKeys / (7 * layout.octaves));
}

}  // namespace

bool isBlackKey(int note)
{
    const int pitchClass = ((note % 12) + 12) % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

PianoKey PianoLayout::key(int note) const
{
    const int offset = note - firstNote;
    const int white = 7 * (offset / 12) + whiteIndex[offset % 12];
    if (!isBlackKey(note))
        return {whiteKeyEdge(*this, white), whiteKeyEdge(*this, white + 1), height, false};
    const int gap = whiteKeyEdge(*this, white + 1);
    // An edge 1 at 17 gives (51 + 5) / 10 = 5, and every black key gets this same width.
    const int half = (whiteKeyEdge(*this, 1) * 3 + 5) / 10;  // 0.3 of a white key each side
    return {gap - half, gap + half, height * 2 / 3, true};
}

int PianoLayout::noteAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return -1;
    // Black keys overlap white ones, so a white key tested first would take their points.
    for (int note = firstNote; note <= lastNote(); ++note) {
        const PianoKey k = key(note);
        if (k.black && x >= k.left && x < k.right && y < k.bottom)
            return note;
    }
    for (int note = firstNote; note <= lastNote(); ++note) {
        const PianoKey k = key(note);
        if (!k.black && x >= k.left && x < k.right)
            return note;
    }
    return -1;
}

int firstNoteShowing(int first, int octaves, int low, int high)
{
    const int span = 12 * octaves;
    if (low >= first && high < first + span)
        return first;
    // Whole octaves keep the start on a C: five octaves give 68 / 12 * 12 = 60, so a low of 100 is
    // held at 60 instead of 96.
    const int lastFirst = std::max(0, (128 - span) / 12 * 12);
    return std::clamp(low / 12 * 12, 0, lastFirst);
}
