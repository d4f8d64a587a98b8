/*
 * Feeds each partial's amp to LevelTotals; an empty span gives zeros.
 */
#include "Partial.h"

LevelTotals levelTotals(std::span<const Partial> partials)
{
    LevelTotals totals;
    for (const Partial& partial : partials)
        totals.add(partial.amp);
    return totals;
}
