#pragma once

#include "SoundModel.h"

#include <gtest/gtest.h>

// Puts the global sound model back to its start-up state around each test:
// empty list, no window, silent buffers, and no curves at all.
class SoundModelTest : public ::testing::Test {
protected:
    void SetUp() override { resetSoundModel(); }
    void TearDown() override { resetSoundModel(); }

    static void removeCurves()
    {
        specAmp.clear();
        specY.clear();
        envAmp.clear();
        pitchY.clear();
        pitchRatio.clear();
        timeEnv.clear();
        specCount = envCount = pitchCount = timeCount = 0;
    }

    static void resetSoundModel()
    {
        partials.clear();
        partials.fundamental = 0.0f;
        formWindow = nullptr;
        removeCurves();
        for (Wave1* wave : {&outWave, &mixWave}) {
            wave->resize(22050, 22050);
            wave->clear();
        }
        renderThreadCount = 0;
    }

    static std::vector<float> samples(const Wave1& wave)
    {
        return {wave.data.get(), wave.data.get() + wave.count};
    }

    static std::vector<float> frequencies(const List& list)
    {
        std::vector<float> result;
        for (const Harmonic* p = list.head; p != nullptr; p = p->next)
            result.push_back(p->freq);
        return result;
    }
};
