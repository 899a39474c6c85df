// FrameGeometry: hops, lengths and active bins at a ratio, by one rule with
// one floor.

#include "shifter/FrameGeometry.h"

#include <cmath>
#include <gtest/gtest.h>

TEST (FrameGeometry, HopsLengthsAndBinsFollowTheRatioUntilTheFloor)
{
    struct Case
    {
        int frameSize;
        float ratio;
        int analysisHop, synthesisLength, synthesisHop, activeBins;
        bool floored;
    };
    // Ratio 1 for every N; then N = 2048 beside and beyond the floor of 250
    // samples, which binds above N/250 (8.192) and below 250/N.
    const Case cases[] = {
        { 2048, 1.0f, 256, 2048, 256, 1024, false },
        { 4096, 1.0f, 512, 4096, 512, 2048, false },
        { 8192, 1.0f, 1024, 8192, 1024, 4096, false },
        { 2048, 2.0f, 256, 1024, 128, 512, false },
        { 2048, 0.5f, 128, 2048, 256, 512, false },
        { 2048, 8.0f, 256, 256, 32, 128, false },
        { 2048, 20.0f, 256, 250, 31, 52, true },
        { 2048, 0.05f, 31, 2048, 256, 51, true },
        { 8192, 96.0f, 1024, 250, 31, 43, true },
        { 8192, 1e-10f, 31, 8192, 1024, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.frameSize << ", ratio " << c.ratio);
        const FrameGeometry g (c.frameSize, c.ratio);
        EXPECT_EQ (g.ratio, c.ratio);
        EXPECT_EQ (g.analysisHop, c.analysisHop);
        EXPECT_EQ (g.synthesisLength, c.synthesisLength);
        EXPECT_EQ (g.synthesisHop, c.synthesisHop);
        EXPECT_EQ (g.activeBins, c.activeBins);
        EXPECT_EQ (g.floored, c.floored);
        EXPECT_EQ (g.stretched(), c.ratio < 1.0f);
        EXPECT_EQ (g.framing(), c.ratio < 1.0f ? c.ratio : 1.0f);
    }
}

TEST (FrameGeometry, AboveRatioOneEveryBinBelowNyquistOnceShiftedSounds)
{
    // Bin k comes out at k r bins: the bins that sound are exactly those
    // still below N/2 there. One fewer cut the main lobe of a tone near the
    // top (220 Hz at ratio 96, N = 2048: 4.8 dB down).
    for (int n : { 2048, 4096, 8192 })
        for (float ratio : { 1.0f, 1.0595f, 1.5f, 2.0f, 3.0f, 7.0f, 12.0f, 40.0f, 64.0f, 96.0f })
        {
            SCOPED_TRACE (testing::Message() << "N " << n << ", ratio " << ratio);
            const FrameGeometry g (n, ratio);
            const double nyquistBin = (double) n / 2.0;
            EXPECT_LT ((double) (g.activeBins - 1) * ratio, nyquistBin);
            EXPECT_GE ((double) g.activeBins * ratio, nyquistBin);
        }
}

TEST (FrameGeometry, ExactSynthesisHopMakesTheHopRatioThePitchRatio)
{
    // Where the ratio is followed, analysisHop / exactSynthesisHop is the
    // ratio (within float rounding of the division), and consecutive frames
    // are read one analysis hop apart. At the floor below 1 the hop is the
    // plain one. Above it the hop is whole, at most the plain one, short
    // enough that the frames (N / r samples) overlap at least four deep, and
    // the frames are read that hop's worth apart.
    constexpr float divisionTolerance = 1e-6f;
    constexpr float minimumOverlap = 4.0f;
    for (int n : { 2048, 4096, 8192 })
        for (float ratio : { 0.2f, 0.5f, 0.749f, 1.0f, 1.0595f, 1.5f, 3.0f, 8.0f, 0.01f, 12.0f, 40.0f, 96.0f })
        {
            SCOPED_TRACE (testing::Message() << "N " << n << ", ratio " << ratio);
            const FrameGeometry g (n, ratio);
            if (! g.floored)
            {
                EXPECT_NEAR ((float) g.analysisHop / g.exactSynthesisHop / ratio, 1.0f, divisionTolerance);
                if (! g.stretched())
                {
                    EXPECT_EQ (g.frameSpan(), (double) g.analysisHop);
                }
            }
            else if (g.stretched())
            {
                EXPECT_EQ (g.exactSynthesisHop, (float) g.synthesisHop);
            }
            else
            {
                EXPECT_EQ (g.exactSynthesisHop, std::floor (g.exactSynthesisHop));
                EXPECT_LE (g.exactSynthesisHop, (float) g.synthesisHop);
                EXPECT_GE ((float) n / ratio / g.exactSynthesisHop, minimumOverlap);
                EXPECT_EQ (g.frameSpan(), (double) g.exactSynthesisHop * ratio);
            }
        }
}

TEST (FrameGeometry, AnalysisAgeLimitKeepsTheLeadInAheadOfTheMeanAge)
{
    // Below ratio 1 every synthesis analyses afresh (limit 0), at 1 none
    // does. Above 1 the limit grows with the ratio up to analysisHop - 1,
    // which it holds from ratio 8 / 7 up, where the lead-in (N - N / r) / 2
    // reaches the plain mean age (analysisHop - 1) / 2; it never exceeds
    // N - N / r, so the lead-in always covers the mean age. The mean age is
    // counted here over every age a synthesis can fall at, 0 .. analysisHop
    // - 1, an age beyond the limit counting as 0.
    constexpr double sumTolerance = 1e-9;
    for (int n : { 2048, 4096, 8192 })
    {
        int lastLimit = 0;
        for (float ratio : { 0.01f, 0.5f, 0.999f, 1.0f, 1.0001f, 1.001f, 1.01f, 1.03f, 1.06f, 1.1f, 1.14f, 1.1428572f, 1.15f, 1.5f, 2.0f, 12.0f, 96.0f })
        {
            SCOPED_TRACE (testing::Message() << "N " << n << ", ratio " << ratio);
            const FrameGeometry g (n, ratio);
            const int hop = g.analysisHop;
            const double shortening = (double) n - (double) n / (double) ratio;

            double ageSum = 0.0;
            for (int age = 0; age < hop; ++age)
                ageSum += age <= g.analysisAgeLimit ? (double) age : 0.0;
            EXPECT_NEAR (g.meanAnalysisAge(), ageSum / (double) hop, sumTolerance);

            if (ratio < 1.0f)
            {
                EXPECT_EQ (g.analysisAgeLimit, 0);
                continue;
            }
            EXPECT_LE (g.analysisAgeLimit, hop - 1);
            if (ratio == 1.0f)
            {
                EXPECT_EQ (g.analysisAgeLimit, hop - 1);
                continue;
            }
            EXPECT_GE (g.analysisAgeLimit, lastLimit);
            lastLimit = g.analysisAgeLimit;
            EXPECT_LE ((double) g.analysisAgeLimit, shortening);
            EXPECT_LE (g.meanAnalysisAge(), 0.5 * shortening);
            if (shortening >= (double) hop)
            {
                EXPECT_EQ (g.analysisAgeLimit, hop - 1);
            }
            else
            {
                EXPECT_LT (g.analysisAgeLimit, hop - 1);
            }
        }
    }
}
