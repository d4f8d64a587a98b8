/*
 * Checks how a key range is split into zones, each with one sampled root key, and how such a range
 * is read from text. Small ranges are compared with zones worked out by hand, written as short
 * strings. Larger ones are checked by rules that must hold at each step size: zones meet end to
 * end, hold their root and stay within half a step of it. The text cases go through the parser
 * and, when accepted, back through the range's own text.
 */
#include "KeyZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// "60:60-61 63:62-64": each zone's root, then its keys.
std::string written(const std::vector<KeyZone>& zones)
{
    // A blank goes before each zone but the first, so the text has none at its end to upset the
    // comparison.
    std::string text;
    for (const KeyZone& zone : zones)
        text += (text.empty() ? "" : " ") + std::to_string(zone.root) + ":" + std::to_string(zone.low) + "-" +
                std::to_string(zone.high);
    return text;
}

}  // namespace

TEST(KeyZones, EachKeyPlaysTheNearestSampleAndHalfwayKeysTheUpperOne)
{
    struct Case {
        KeyRange range;
        int step;
        const char* zones;
    };
    // With step 2 from 60 to 64 the roots are 60, 62 and 64; key 61 is one away from both
    // neighbours and goes up to 62. With step 3 there are no ties: 61 is nearer to 60 and 62
    // nearer to 63.
    const Case cases[] = {
        {{60, 60}, 1, "60:60-60"},
        {{60, 62}, 1, "60:60-60 61:61-61 62:62-62"},
        {{60, 64}, 2, "60:60-60 62:61-62 64:63-64"},
        {{60, 66}, 3, "60:60-61 63:62-64 66:65-66"},
        {{60, 68}, 4, "60:60-61 64:62-65 68:66-68"},
        // The top key is always sampled, however the step falls.
        {{60, 65}, 4, "60:60-61 64:62-64 65:65-65"},
        {{60, 61}, 3, "60:60-60 61:61-61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.low) + "-" + std::to_string(c.range.high) + " step " + std::to_string(c.step));
        EXPECT_EQ(written(keyZones(c.range, c.step)), c.zones);
    }
}

TEST(KeyZones, EveryRangeAndStepIsCoveredWithoutGapOrOverlapWithinHalfAStep)
{
    for (int step = smallestKeyStep; step <= largestKeyStep; ++step)
        for (const KeyRange range : {KeyRange{0, 127}, KeyRange{24, 96}, KeyRange{5, 9}, KeyRange{127, 127}}) {
            SCOPED_TRACE(keyRangeText(range) + " step " + std::to_string(step));
            const std::vector<KeyZone> zones = keyZones(range, step);
            // Fatal, because front() and back() on an empty vector are undefined.
            ASSERT_FALSE(zones.empty());
            EXPECT_EQ(zones.front().root, range.low);
            EXPECT_EQ(zones.back().root, range.high);
            // The key the next zone must start at. Comparing for equality rules out a gap and an
            // overlap alike, and the check after the loop makes the last zone end at the range's
            // top.
            int next = range.low;
            for (const KeyZone& zone : zones) {
                EXPECT_EQ(zone.low, next);
                EXPECT_LE(zone.low, zone.root);
                EXPECT_GE(zone.high, zone.root);
                // Whole-number division: step 3 allows one key either way, step 4 two. In 64:62-65
                // the lower side reaches the full two, since the halfway key 62 goes up.
                EXPECT_LE(std::max(zone.root - zone.low, zone.high - zone.root), step / 2);
                next = zone.high + 1;
            }
            EXPECT_EQ(next, range.high + 1);
        }
}

TEST(KeyZones, RangesAreReadAsNamesOrNumbersLowestFirst)
{
    struct Case {
        const char* text;
        int low;   // -1: refused
        int high;
    };
    // Octaves start at C-1 = 0, so Bb2 is 3 * 12 + 10 = 46 and G#9 is 10 * 12 + 8 = 128, one past
    // the last MIDI key.
    const Case cases[] = {
        {"C1-C7", 24, 96},
        {"24-96", 24, 96},
        {"c1-g#7", 24, 104},
        {"Bb2-F#4", 46, 66},
        {"C-1-G9", 0, 127},  // the names' own dash
        {"0-127", 0, 127},
        {"C4", 60, 60},
        {"C4-C4", 60, 60},
        {"C7-C1", -1, -1},  // downward
        {"0-128", -1, -1},
        {"C1-G10", -1, -1},
        {"G#9-G#9", -1, -1},  // 128
        {"H1-C2", -1, -1},
        {"C1-", -1, -1},
        {"-C1", -1, -1},
        {"C1 C7", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<KeyRange> range = parseKeyRange(c.text);
        if (c.low < 0) {
            EXPECT_FALSE(range);
            continue;
        }
        ASSERT_TRUE(range);
        EXPECT_EQ(range->low, c.low);
        EXPECT_EQ(range->high, c.high);
        // The range's own text must read back as the same keys, whichever spelling was typed.
        const std::optional<KeyRange> again = parseKeyRange(keyRangeText(*range));
        ASSERT_TRUE(again) << keyRangeText(*range);
        EXPECT_EQ(again->low, c.low);
        EXPECT_EQ(again->high, c.high);
    }
}
