// Every example design loads and renders to a finite sound that is heard.

#include "Curves.h"
#include "Patch.h"
#include "Wave1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

TEST(Examples, EachLoadsAndRendersAFiniteSoundThatIsNotSilent)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".tnw")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++seen;
        createAllCurves(588);
        applyPatch(readPatchFile(entry.path()));
        regenerate();
        const float* begin = outWave.data.get();
        const float* end = begin + outWave.count;
        EXPECT_TRUE(std::all_of(begin, end, [](float v) { return std::isfinite(v); }));
        const float loudest = std::fabs(*std::max_element(begin, end, [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        EXPECT_GT(loudest, 0.1f);
    }
    EXPECT_GE(seen, 4);
}
