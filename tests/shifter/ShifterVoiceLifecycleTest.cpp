// ShifterVoice construction, ratios and reset, seen from outside: what the
// queries report and what comes out.

#include "shifter/ShifterVoice.h"
#include "support/Signals.h"
#include "support/VoiceDriver.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
    constexpr int frameSizes[] = { 2048, 4096, 8192 };
}

TEST (ShifterVoice, SetRatiosClampsPitchAndReplacesNegativeFormants)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float pitch, formant;
        float expectedRatio, expectedFormant;
    };
    const Case cases[] = {
        { 200.0f, -3.0f, 96.0f, 0.001f },
        { 0.0f, 1.0f, 1e-10f, 1.0f },
        { 1.0f, 0.0f, 1.0f, 0.0f },
        { -4.0f, 2.0f, 1e-10f, 2.0f },
        { nan, 1.5f, 1e-10f, 1.5f },
        { std::numeric_limits<float>::infinity(), 1.0f, 96.0f, 1.0f },
        { 1.5f, 0.7f, 1.5f, 0.7f },
    };

    ShifterVoice v (2048, 48000.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pitch " << c.pitch << " formant " << c.formant);
        v.setRatios (c.pitch, c.formant);
        EXPECT_EQ (v.pitchRatio(), c.expectedRatio);
        EXPECT_EQ (v.formantFactor(), c.expectedFormant);
    }

    v.setRatios (1.0f, nan);
    EXPECT_TRUE (std::isnan (v.formantFactor())) << "a not-a-number formant factor is kept";
}

TEST (ShifterVoice, StartsAtRatioOneWithNothingInItForEveryFrameSize)
{
    for (int n : frameSizes)
    {
        SCOPED_TRACE (n);
        ShifterVoice v (n, 48000.0f);
        EXPECT_EQ (v.frameSize(), n);
        EXPECT_EQ (v.geometryRatio(), 1.0f);
        EXPECT_EQ (v.pitchRatio(), 1.0f);
        EXPECT_EQ (v.formantFactor(), 1.0f);

        // No state left undefined: silence in both channels comes out as
        // exact zeros through the first analyses and syntheses.
        const std::vector<float> silence ((size_t) (3 * n), 0.0f);
        std::vector<float> left, right;
        voice::runStereo (v, silence, silence, left, right, 1.0f);
        for (size_t i = 0; i < silence.size(); ++i)
            ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << "sample " << i;
    }
}

TEST (ShifterVoice, ResetLeavesNothingOfTheSignalBeforeInEitherChannel)
{
    // Stereo use, then mono use (channel 1 keeps what the stereo run left),
    // then a reset: silence must come out as exact zeros in both channels,
    // at the ratio the voice was left at and at ratio 1.
    for (float ratioAfter : { 1.3f, 1.0f })
    {
        SCOPED_TRACE (ratioAfter);
        ShifterVoice v (2048, 48000.0f);
        const auto left = signals::noise (5000, 1), right = signals::noise (5000, 2);
        std::vector<float> outLeft, outRight;
        voice::runStereo (v, left, right, outLeft, outRight, 1.3f);
        voice::run (v, left, 1.3f);

        v.reset();
        EXPECT_EQ (v.pitchRatio(), 1.3f) << "the ratios stay";
        const std::vector<float> silence (3 * 2048, 0.0f);
        voice::runStereo (v, silence, silence, outLeft, outRight, ratioAfter);
        for (size_t i = 0; i < silence.size(); ++i)
            ASSERT_TRUE (outLeft[i] == 0.0f && outRight[i] == 0.0f) << "sample " << i;
    }
}
