// VoiceTables: the windows, the band split, the transient thresholds and the
// envelope smoothing poles, against their definitions.

#include "shifter/VoiceTables.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST (VoiceTables, BandMaskAndThresholdsFollowTheSampleRate)
{
    struct Case
    {
        float sampleRate;
        int k700, k1000; // band mask: 1 below k700, 0 from k1000
        int lastLowBin, firstHighBin; // threshold 2.0 up to lastLowBin, 1.25 from firstHighBin
    };
    const Case cases[] = { { 44100.0f, 32, 46, 9, 24 }, { 48000.0f, 29, 42, 8, 22 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const VoiceTables v (2048, c.sampleRate);

        for (int k = 0; k <= c.k700; ++k)
            EXPECT_EQ (v.bandMask[k], 1.0f) << "bin " << k;
        for (int k = c.k700 + 1; k < c.k1000; ++k)
        {
            EXPECT_LT (v.bandMask[k], v.bandMask[k - 1]) << "bin " << k;
            EXPECT_GT (v.bandMask[k], 0.0f) << "bin " << k;
        }
        for (int k = c.k1000; k < v.halfSize; ++k)
            EXPECT_EQ (v.bandMask[k], 0.0f) << "bin " << k;

        for (int k = 0; k <= c.lastLowBin; ++k)
            EXPECT_EQ (v.transientThreshold[k], 2.0f) << "bin " << k;
        EXPECT_LT (v.transientThreshold[c.lastLowBin + 1], 2.0f);
        EXPECT_GT (v.transientThreshold[c.firstHighBin - 1], 1.25f);
        for (int k = c.firstHighBin; k < v.halfSize; ++k)
            EXPECT_EQ (v.transientThreshold[k], 1.25f) << "bin " << k;
    }
}

TEST (VoiceTables, HostileSampleRatesStillBuildFiniteMasks)
{
    for (float sampleRate : { 0.0f, -48000.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (sampleRate);
        const VoiceTables v (2048, sampleRate);
        for (int k = 0; k < v.halfSize; ++k)
        {
            ASSERT_TRUE (std::isfinite (v.bandMask[k])) << "bin " << k;
            ASSERT_TRUE (v.bandMask[k] >= 0.0f && v.bandMask[k] <= 1.0f) << "bin " << k;
        }
    }
}

TEST (VoiceTables, WindowsAndSmoothingPolesMatchTheirDefinitions)
{
    // Float sums over N products; the windows are built in single precision.
    constexpr double sumTolerance = 1e-3;
    const VoiceTables v (2048, 48000.0f);
    const int n = v.frameSize;

    EXPECT_EQ (v.analysisWindow[0], 0.0f);
    EXPECT_NEAR (v.analysisWindow[n - 1], -8.7e-8f, 1e-8f);
    EXPECT_NEAR (v.analysisWindow[n / 2], 1.0f, 1e-6f);

    // The high-band arch: zero outside 768 .. 1279, peaking at about 4.006.
    float peak = 0.0f;
    double sumSquares = 0.0, sumProducts = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (i < 768 || i >= 1280)
        {
            EXPECT_EQ (v.highBandWindow[i], 0.0f) << "index " << i;
        }
        peak = std::max (peak, v.highBandWindow[i]);
        sumSquares += (double) v.analysisWindow[i] * v.analysisWindow[i];
        sumProducts += (double) v.analysisWindow[i] * v.highBandWindow[i];
    }
    EXPECT_NEAR (peak, 4.006f, 0.001f);
    EXPECT_NEAR (sumProducts / sumSquares, 1.0, sumTolerance);

    EXPECT_NEAR (v.smoothingCoefficient[0], 0.6242f, 1e-4f);
    EXPECT_NEAR (v.smoothingCoefficient[v.halfSize - 1], 0.39f, 1e-3f);
}

TEST (VoiceTables, EvenHighBandWindowOverlapAddsFlat)
{
    // Frames a hop of N/8 apart: every position takes eight frames' W1 x W2.
    // The even arch's sum is flat; the ratio-1 arch's wavers by 0.08 .. 0.3 %, which
    // beats against a steady partial at the synthesis rate. Sums of single
    // precision products of about 4.
    constexpr double flatTolerance = 2e-5;
    constexpr double waver = 5e-4;
    for (int n : { 2048, 4096, 8192 })
    {
        SCOPED_TRACE (testing::Message() << "N " << n);
        const VoiceTables v (n, 48000.0f);
        const int hop = n / 8;
        double lowest[2] = { 1e9, 1e9 }, highest[2] = { 0.0, 0.0 };
        for (int i = 0; i < hop; ++i)
        {
            const float* windows[2] = { v.evenHighBandWindow, v.highBandWindow };
            for (int w = 0; w < 2; ++w)
            {
                double sum = 0.0;
                for (int at = i; at < n; at += hop)
                    sum += (double) v.analysisWindow[at] * windows[w][at];
                lowest[w] = std::min (lowest[w], sum);
                highest[w] = std::max (highest[w], sum);
            }
        }
        EXPECT_LT ((highest[0] - lowest[0]) / highest[0], flatTolerance);
        EXPECT_GT ((highest[1] - lowest[1]) / highest[1], waver);
    }
}
