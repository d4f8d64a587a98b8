/*
 * Renders a patch's partials into a fresh one-second mix, then normalises it by the sum and
 * maximum of their levels.
 */
#include "DesignRender.h"

#include "Patch.h"
#include "Wave1.h"

void renderDesignMix(const Patch& design, Wave1& mix, const RenderOptions& options)
{
    mix = Wave1(designSampleCount, designRate);
    renderPartials(mix, design.partials, pitchRatiosOf(design), design.envelope, options);
    const LevelTotals levels = levelTotals(design.partials);
    mix.normaliseBy(levels.sum, levels.max);
}
