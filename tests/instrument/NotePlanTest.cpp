/*
 * Checks the order in which a plan hands out notes, draining it through a helper that marks each
 * note as asked for until a negative one says nothing is left.
 */
#include "NotePlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

NotePlan::Notes notes(std::initializer_list<int> list)
{
    NotePlan::Notes set;
    for (int note : list)
        set.set(static_cast<size_t>(note));
    return set;
}

// The notes the plan gives one after another, each asked for as it is given.
std::vector<int> order(NotePlan& plan, const NotePlan::Notes& waiting, const NotePlan::Notes& ready)
{
    std::vector<int> given;
    for (int note = plan.next(waiting, ready); note >= 0; note = plan.next(waiting, ready)) {
        given.push_back(note);
        plan.asked(note);
    }
    return given;
}

}  // namespace

TEST(NotePlan, StruckNotesFirstThenTheNotesAheadFromTheMiddleOutwards)
{
    NotePlan plan;
    plan.setAheadOutwards(60, 58, 63);
    // Outwards from 60 the upper neighbour comes first: 60, 61, 59, 62, 58, 63, less 61, which is
    // ready.
    EXPECT_EQ(order(plan, notes({100, 3}), notes({61})), (std::vector<int>{3, 100, 60, 59, 62, 58, 63}))
        << "struck first, then ahead, the ready ones left out";
}

TEST(NotePlan, ANoteNotMadeIsChosenAgainAndANewDesignStartsAfresh)
{
    NotePlan plan;
    plan.setAhead(std::vector<int>{5, 6, 5, 200, -1});
    EXPECT_EQ(order(plan, {}, {}), (std::vector<int>{5, 6})) << "repeats and notes outside 0 to 127 left out";
    plan.forget(6);
    EXPECT_EQ(plan.next({}, {}), 6);
    plan.restart();
    // The notes ahead outlive the restart; 6, now struck, overtakes 5 and is not given twice.
    EXPECT_EQ(order(plan, notes({6}), {}), (std::vector<int>{6, 5}));
}
