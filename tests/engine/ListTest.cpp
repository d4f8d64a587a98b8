/*
 * Checks the doubly linked list of partials and the functions that fill it or read it: insertion,
 * removal, iteration, totals, the harmonic series and the levels taken from the spectrum curve.
 * The tests work on the shared list `partials` and call clear between cases, which empties the
 * list but keeps the fundamental. Many expected values are exact floats, because the order of
 * additions and their rounding are part of what is checked.
 */
#include "SoundModelFixture.h"

#include "SoundModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using ListTest = SoundModelTest;

namespace {

// The links agree in both directions and end in null at head and tail.
void expectConsistentLinks(const List& list)
{
    // Both ends must be null together. A mismatch leaves this helper here, before the lines below
    // could follow a null tail.
    ASSERT_EQ(list.head == nullptr, list.tail == nullptr);
    if (list.head == nullptr)
        return;
    EXPECT_EQ(list.head->prev, nullptr);
    EXPECT_EQ(list.tail->next, nullptr);
    for (const Harmonic* p = list.head; p->next != nullptr; p = p->next)
        EXPECT_EQ(p->next->prev, p);
}

}  // namespace

TEST_F(ListTest, InsertSortedKeepsAscendingOrderAndRefusesAnExactDuplicate)
{
    partials.insertSorted(0.3f, 440.0f);
    EXPECT_EQ(partials.fundamental, 0.0f) << "an insertion never sets the fundamental";
    partials.clear();
    for (float f : {220.0f, 440.0f, 660.0f, 880.0f})
        partials.append(0.5f, f);

    partials.insertSorted(0.1f, 550.0f);      // between 440 and 660
    partials.insertSorted(0.1f, 100.0f);      // new head
    partials.insertSorted(0.1f, 1000.0f);     // new tail
    partials.insertSorted(0.9f, 440.0f);      // already there: nothing
    // Floats near 440 lie about 0.0000305 apart, so this is the very next float after 440. Only
    // exact equality counts as a duplicate.
    partials.insertSorted(0.9f, 440.00003f);  // a different float: inserted

    EXPECT_EQ(frequencies(partials),
              (std::vector<float>{100.0f, 220.0f, 440.0f, 440.00003f, 550.0f, 660.0f, 880.0f, 1000.0f}));
    EXPECT_EQ(partials.head->next->next->amp, 0.5f) << "the duplicate must not replace the level";
    expectConsistentLinks(partials);
}

TEST_F(ListTest, AppendKeepsFileOrderAndOnlyTheFirstSetsTheFundamental)
{
    partials.append(0.5f, 440.0f);
    partials.append(0.5f, 300.0f);
    EXPECT_EQ(frequencies(partials), (std::vector<float>{440.0f, 300.0f}));
    EXPECT_EQ(partials.fundamental, 440.0f);
    partials.clear();
    EXPECT_EQ(partials.fundamental, 440.0f) << "clear keeps the fundamental";
    EXPECT_EQ(partials.count(), 0);
}

TEST_F(ListTest, RemoveRelinksHeadMiddleTailAndLastPartial)
{
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
        partials.append(0.5f, f);
    // Removing null must be accepted and leave all four partials in place.
    partials.remove(nullptr);
    partials.remove(partials.head->next);  // 2
    partials.remove(partials.head);        // 1
    partials.remove(partials.tail);        // 4
    EXPECT_EQ(frequencies(partials), (std::vector<float>{3.0f}));
    expectConsistentLinks(partials);
    partials.remove(partials.head);
    EXPECT_EQ(partials.head, nullptr);
    EXPECT_EQ(partials.tail, nullptr);
}

TEST_F(ListTest, MakeHarmonicsBuildsTheSeriesBelow5000Hz)
{
    struct Case {
        float pitch;
        int count;
        float last;
    };
    // The limit itself is excluded: 1000 Hz stops at 4000 because its fifth partial would be 5000,
    // and 220 Hz stops at 22 * 220 = 4840 because the next would be 5060.
    for (Case c : {Case{220.0f, 22, 4840.0f}, Case{1000.0f, 4, 4000.0f}, Case{2500.0f, 1, 2500.0f},
                   Case{4999.0f, 1, 4999.0f}, Case{1.0f, 4999, 4999.0f}}) {
        SCOPED_TRACE(c.pitch);
        partials.clear();
        makeHarmonics(c.pitch, nullptr);
        EXPECT_EQ(partials.count(), c.count);
        EXPECT_EQ(partials.tail->freq, c.last);
        EXPECT_EQ(partials.fundamental, c.pitch);
        EXPECT_EQ(partials.head->amp, 0.5f);
    }
}

TEST_F(ListTest, MakeHarmonicsSumsThePitchInSinglePrecision)
{
    // Each partial is the one before plus the pitch, rounded to a float every time. After 19
    // partials the sum lies about 0.001 Hz above the direct product, so replacing the additions by
    // a multiplication would change the result.
    makeHarmonics(261.6f, nullptr);
    ASSERT_EQ(partials.count(), 19);
    EXPECT_EQ(partials.tail->freq, 4970.40087890625f);  // not 19 * 261.6 = 4970.39990234375
}

TEST_F(ListTest, MakeHarmonicsAt5000RecordsTheWindowButMakesNothing)
{
    int window = 0;
    // A value set beforehand shows that a call which makes no partial leaves the old fundamental
    // alone.
    partials.fundamental = 123.0f;
    makeHarmonics(5000.0f, &window);
    EXPECT_EQ(partials.count(), 0);
    EXPECT_EQ(partials.fundamental, 123.0f);
    EXPECT_EQ(formWindow, &window);
}

TEST_F(ListTest, MakeHarmonicsStopsATinyPitchAtTheSeriesLimit)
{
    // Near 5000 Hz, adding 0.0001 no longer changes the running float, so
    // without the limit the series would never end.
    for (float pitch : {0.5f, 0.0001f}) {
        // At 0.5 Hz, 9999 partials would fit below 5000 Hz, so the limit can't be above that. The
        // 1 Hz series, which must keep all its 4999 partials, bounds it from below.
        partials.clear();
        makeHarmonics(pitch, nullptr);
        EXPECT_EQ(partials.count(), maxSeriesPartials) << pitch;
    }
}

TEST_F(ListTest, IterationVisitsEveryPartialOnceInListOrder)
{
    float amp = -1.0f, freq = -1.0f;
    // Iteration keeps its position in the list, so rewind comes before each pass.
    partials.rewind();
    EXPECT_FALSE(partials.next(amp, freq));
    EXPECT_EQ(amp, -1.0f) << "outputs untouched when nothing is delivered";

    partials.append(0.25f, 100.0f);
    partials.append(0.75f, 50.0f);
    partials.rewind();
    ASSERT_TRUE(partials.next(amp, freq));
    EXPECT_EQ(freq, 100.0f);
    ASSERT_TRUE(partials.next(amp, freq));
    EXPECT_EQ(amp, 0.75f);
    EXPECT_FALSE(partials.next(amp, freq));
}

TEST_F(ListTest, SumAndMaxOfTheLevels)
{
    float sum = -1.0f, max = -1.0f;
    partials.sumAndMax(sum, max);
    EXPECT_EQ(sum, 0.0f);
    EXPECT_EQ(max, 0.0f);
    // These levels and their sum are exact in binary, so the totals can be compared without a
    // tolerance.
    for (float level : {0.25f, 0.5f, 0.5f})
        partials.append(level, 100.0f);
    partials.sumAndMax(sum, max);
    EXPECT_EQ(sum, 1.25f);
    EXPECT_EQ(max, 0.5f);
}

TEST_F(ListTest, IsHarmonicAllowsASmallRelativeDistanceFromAWholeMultiple)
{
    struct Case {
        float fundamental;
        float f;
        bool harmonic;
    };
    // The distance is judged relative to the frequency: 659.9 is off by 0.00015 of its value and
    // passes, while 220.5 is off by 0.0023 and fails. Zero is a multiple of any fundamental, yet
    // 0.7 Hz isn't close enough to it, and negative frequencies are refused.
    const Case cases[] = {
        {220.0f, 660.0f, true},   {220.0f, 659.9f, true},   {220.0f, 221.0f, false},
        {220.0f, 220.5f, false},  {220.0f, 0.7f, false},    {220.0f, 0.0f, true},
        {220.5f, 661.5f, true},   {220.0f, 433.67f, false}, // a right-click between two harmonics
        {261.6f, 4970.40087890625f, true},                  // the running sum's 19th partial
        {0.0f, 440.0f, false},    {0.0f, 0.0f, true},       // no fundamental yet: only 0 Hz
        {-5.0f, 10.0f, false},    {1e-30f, 7.0f, true},
        {220.0f, 3e38f, true},    {220.0f, -440.0f, false},
    };
    for (const Case& c : cases) {
        partials.fundamental = c.fundamental;
        EXPECT_EQ(partials.isHarmonic(c.f), c.harmonic) << "fundamental " << c.fundamental << ", f " << c.f;
    }
}

TEST_F(ListTest, EveryPartialOfASeriesIsHarmonic)
{
    // The running sum drifts from the exact multiples as the series grows, and the tolerance has
    // to absorb that drift up to the last partial.
    for (float pitch : {261.6f, 220.0f, 97.3f, 1.0f, 0.7f, 4999.0f}) {
        partials.clear();
        makeHarmonics(pitch, nullptr);
        for (const Harmonic* p = partials.head; p != nullptr; p = p->next)
            ASSERT_TRUE(partials.isHarmonic(p->freq)) << "pitch " << pitch << ", partial " << p->freq;
    }
}

TEST_F(ListTest, ApplySpectrumGivesEachPartialItsColumnsLevelEvenOutsideTheAxis)
{
    createSpectrumCurve(588);
    // A different level in each column shows which column a partial took its level from.
    for (int i = 0; i < 588; ++i)
        specAmp[i] = i / 1000.0f;
    for (float f : {0.0f, 440.0f, 4999.0f, 5000.0f, 1e9f, -100.0f})
        partials.append(0.5f, f);
    applySpectrum(588);

    std::vector<float> levels;
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next)
        levels.push_back(p->amp);
    // 5000 Hz would map to column 588, past the end, so columns are limited here: high frequencies
    // take the last one, 587, and negative ones the first.
    EXPECT_EQ(levels, (std::vector<float>{specAmp[0], specAmp[51], specAmp[587], specAmp[587], specAmp[587],
                                          specAmp[0]}));
}
