// ShifterVoice construction, tables, ratios, geometry and reset.

#include "shifter/ShifterVoice.h"
#include "support/Signals.h"
#include "support/VoiceDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace
{
    // Frame sizes N checked at construction; each is a multiple of 8, so the N/8 hops come out
    // whole.
    constexpr int frameSizes[] = { 2048, 4096, 8192 };

    // Applied to every per-channel buffer and to the shared buffers in the construction test.
    bool aligned16 (const void* p) { return reinterpret_cast<std::uintptr_t> (p) % 16 == 0; }

    // Steps the voice at `ratio` until its geometry has taken the ratio (the
    // update happens at the end of a synthesis frame, at most one hop of N/8
    // frames away), feeding `signal` from `at`. False if it has not after N
    // frames, so a fault fails the test instead of hanging it.
    bool stepUntilGeometryTakes (ShifterVoice& v, float ratio, const std::vector<float>& signal, size_t& at)
    {
        // N frames leave eight hops of slack, since the geometry is updated within one hop of N/8
        // frames.
        for (int frame = 0; frame < v.frameSize; ++frame)
        {
            // Checked before stepping, so a voice already at the ratio uses no input. The exact
            // comparison holds because setRatios stores an in-range ratio as given (1.5 stays
            // 1.5).
            if (v.currentRatio == ratio)
                return true;
            float out = 0.0f;
            // The formant factor is held at 1, so only the pitch ratio changes; the target is set
            // again on every frame.
            v.setRatios (ratio, 1.0f);
            // Mono, one frame per call. The modulo wraps `at` back to the start of `signal`, so a
            // long run never reads past it.
            v.processFrame (&signal[at++ % signal.size()], &out, 1);
        }
        return v.currentRatio == ratio;
    }
}

TEST (ShifterVoice, BandMaskAndThresholdsFollowTheSampleRate)
{
    struct Case
    {
        float sampleRate;
        int k700, k1000; // band mask: 1 below k700, 0 from k1000
        int lastLowBin, firstHighBin; // threshold 2.0 up to lastLowBin, 1.25 from firstHighBin
    };
    // The band edges and threshold edges sit at lower bins at 48000 than at 44100, because each
    // bin spans more hertz at the higher rate.
    const Case cases[] = { { 44100.0f, 32, 46, 9, 24 }, { 48000.0f, 29, 42, 8, 22 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        ShifterVoice v (2048, c.sampleRate);

        for (int k = 0; k <= c.k700; ++k)
            EXPECT_EQ (v.bandMask[k], 1.0f) << "bin " << k;
        // Between the two edges the mask falls strictly and stays above zero: a sloped transition,
        // not a step.
        for (int k = c.k700 + 1; k < c.k1000; ++k)
        {
            EXPECT_LT (v.bandMask[k], v.bandMask[k - 1]) << "bin " << k;
            EXPECT_GT (v.bandMask[k], 0.0f) << "bin " << k;
        }
        // Only bins below halfSize are checked.
        for (int k = c.k1000; k < v.halfSize; ++k)
            EXPECT_EQ (v.bandMask[k], 0.0f) << "bin " << k;

        for (int k = 0; k <= c.lastLowBin; ++k)
            EXPECT_EQ (v.transientThreshold[k], 2.0f) << "bin " << k;
        // The two checks beside the plateaus show the threshold leaves 2.0 and reaches 1.25
        // gradually. The bins between them are not checked for order.
        EXPECT_LT (v.transientThreshold[c.lastLowBin + 1], 2.0f);
        EXPECT_GT (v.transientThreshold[c.firstHighBin - 1], 1.25f);
        for (int k = c.firstHighBin; k < v.halfSize; ++k)
            EXPECT_EQ (v.transientThreshold[k], 1.25f) << "bin " << k;
    }
}

TEST (ShifterVoice, HostileSampleRatesStillBuildFiniteMasks)
{
    // For zero, negative, infinite and not-a-number rates, only finiteness and the 0 to 1 range
    // are required, not the shape of the mask.
    for (float sampleRate : { 0.0f, -48000.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (sampleRate);
        ShifterVoice v (2048, sampleRate);
        for (int k = 0; k < v.halfSize; ++k)
        {
            ASSERT_TRUE (std::isfinite (v.bandMask[k])) << "bin " << k;
            ASSERT_TRUE (v.bandMask[k] >= 0.0f && v.bandMask[k] <= 1.0f) << "bin " << k;
        }
    }
}

TEST (ShifterVoice, WindowsAndSmoothingPolesMatchTheirDefinitions)
{
    // Float sums over N products; the windows are built in single precision.
    constexpr double sumTolerance = 1e-3;
    ShifterVoice v (2048, 48000.0f);
    const int n = v.frameSize;

    EXPECT_EQ (v.analysisWindow[0], 0.0f);
    // The last sample is pinned to a small negative value rather than zero, so this checks the
    // single-precision result as built.
    EXPECT_NEAR (v.analysisWindow[n - 1], -8.7e-8f, 1e-8f);
    EXPECT_NEAR (v.analysisWindow[n / 2], 1.0f, 1e-6f);

    // The high-band arch: zero outside 768 .. 1279, peaking at about 4.006.
    float peak = 0.0f;
    double sumSquares = 0.0, sumProducts = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // For N = 2048 the support 768 .. 1279 is 3N/8 to 5N/8: a quarter of the frame, centred on
        // N/2 = 1024.
        if (i < 768 || i >= 1280)
        {
            EXPECT_EQ (v.highBandWindow[i], 0.0f) << "index " << i;
        }
        peak = std::max (peak, v.highBandWindow[i]);
        sumSquares += (double) v.analysisWindow[i] * v.analysisWindow[i];
        sumProducts += (double) v.analysisWindow[i] * v.highBandWindow[i];
    }
    EXPECT_NEAR (peak, 4.006f, 0.001f);
    // The high-band window, weighted by the analysis window, sums to the analysis window's own
    // energy within 0.1 %.
    EXPECT_NEAR (sumProducts / sumSquares, 1.0, sumTolerance);

    EXPECT_NEAR (v.smoothingCoefficient[0], 0.6242f, 1e-4f);
    EXPECT_NEAR (v.smoothingCoefficient[v.halfSize - 1], 0.39f, 1e-3f);
}

TEST (ShifterVoice, SetRatiosClampsPitchAndReplacesNegativeFormants)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float pitch, formant;
        float expectedRatio, expectedFormant;
    };
    // Pitch is clamped to 1e-10 .. 96. Zero, negatives and not-a-number go to 1e-10, and infinity
    // goes to 96. A negative formant becomes 0.001, while 0 is kept.
    const Case cases[] = {
        { 200.0f, -3.0f, 96.0f, 0.001f },
        { 0.0f, 1.0f, 1e-10f, 1.0f },
        { 1.0f, 0.0f, 1.0f, 0.0f },
        { -4.0f, 2.0f, 1e-10f, 2.0f },
        { nan, 1.5f, 1e-10f, 1.5f },
        { std::numeric_limits<float>::infinity(), 1.0f, 96.0f, 1.0f },
        { 1.5f, 0.7f, 1.5f, 0.7f },
    };

    // One voice serves every case; each setRatios call replaces both fields, so the order of the
    // cases does not matter.
    ShifterVoice v (2048, 48000.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pitch " << c.pitch << " formant " << c.formant);
        v.setRatios (c.pitch, c.formant);
        EXPECT_EQ (v.targetRatio, c.expectedRatio);
        EXPECT_EQ (v.formantFactor, c.expectedFormant);
    }

    v.setRatios (1.0f, nan);
    EXPECT_TRUE (std::isnan (v.formantFactor)) << "a not-a-number formant factor is kept";
}

TEST (ShifterVoice, StartsWithRatioOneGeometryAndClearedStateForEveryFrameSize)
{
    for (int n : frameSizes)
    {
        SCOPED_TRACE (n);
        ShifterVoice v (n, 48000.0f);

        // For N = 2048: hops of 256, an overlap of 1792, 1024 active bins and a gain of 0.26/2048.
        EXPECT_EQ (v.analysisHop, n / 8);
        EXPECT_EQ (v.synthesisHop, n / 8);
        EXPECT_EQ (v.synthesisLength, n);
        EXPECT_EQ (v.overlapLength, n - n / 8);
        EXPECT_EQ (v.activeBins, n / 2);
        EXPECT_EQ (v.outputGain, 0.26f / (float) n);
        EXPECT_EQ (v.currentRatio, 1.0f);
        EXPECT_EQ (v.targetRatio, 1.0f);
        EXPECT_EQ (v.inputPos, 0);
        EXPECT_EQ (v.outputPos, 0);
        EXPECT_EQ (v.channelCount, 2);

        for (int ch = 0; ch < ShifterVoice::maxChannels; ++ch)
        {
            for (int k = 0; k < n; ++k)
                ASSERT_EQ (v.outputPhasor[ch][k], 0.0f) << "channel " << ch << " index " << k;
            // Index N is read, so each spectrum holds at least N + 1 floats.
            EXPECT_EQ (v.lowSpectrum[ch][n], 0.0f);
            EXPECT_EQ (v.highSpectrum[ch][n], 0.0f);

            // The second half of each spectrum must be aligned too. Offsets of N/2 floats are
            // multiples of 4 floats for every tested N.
            for (const void* p : { (const void*) v.magnitude[ch], (const void*) v.shapedMagnitude[ch], (const void*) v.lowSpectrum[ch], (const void*) (v.lowSpectrum[ch] + n / 2), (const void*) v.highSpectrum[ch], (const void*) (v.highSpectrum[ch] + n / 2), (const void*) v.phaseAdvance[ch], (const void*) v.lastPhasor[ch], (const void*) v.outputPhasor[ch] })
                EXPECT_TRUE (aligned16 (p));
        }
        EXPECT_TRUE (aligned16 (v.magnitudeSum));
        EXPECT_TRUE (aligned16 (v.workBuffer));
    }
}

TEST (ShifterVoice, GeometryFollowsTheRatioAtTheNextSynthesis)
{
    struct Case
    {
        float ratio;
        // Between the floors the synthesis length is N/ratio capped at N (2 gives 1024), and the
        // synthesis hop is the analysis hop over the ratio (256/2 = 128). At 20 the floored length
        // of 250 gives a hop of 250/8 = 31.
        int analysisHop, synthesisLength, synthesisHop, activeBins;
    };
    // N = 2048. At 20 the synthesis length is floored at 250, at 0.05 the
    // analysis length: the hops stop following the ratio there.
    const Case cases[] = {
        { 2.0f, 256, 1024, 128, 512 },
        { 0.5f, 128, 2048, 256, 512 },
        { 20.0f, 256, 250, 31, 51 },
        { 0.05f, 31, 2048, 256, 51 },
    };

    const auto noise = signals::noise (1 << 16, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        ShifterVoice v (2048, 48000.0f);
        size_t at = 0;
        ASSERT_TRUE (stepUntilGeometryTakes (v, 1.0f, noise, at));
        // 3000 frames fill the output ring with signal, more than one 2048-sample frame. This
        // makes the zero check below meaningful.
        for (int i = 0; i < 3000; ++i)
        {
            float out;
            v.processFrame (&noise[at++], &out, 1);
        }

        ASSERT_TRUE (stepUntilGeometryTakes (v, c.ratio, noise, at));
        EXPECT_EQ (v.analysisHop, c.analysisHop);
        EXPECT_EQ (v.synthesisLength, c.synthesisLength);
        EXPECT_EQ (v.synthesisHop, c.synthesisHop);
        EXPECT_EQ (v.overlapLength, c.synthesisLength - c.synthesisHop);
        EXPECT_EQ (v.activeBins, c.activeBins);

        // Shrinking the frame from N to L clears the ring from o + L to o + N - 1.
        const int o = (v.outputPos - v.frameSize) & v.outputMask;
        for (int j = c.synthesisLength; j < v.frameSize; ++j)
            ASSERT_EQ (v.outputRing[0][(o + j) & v.outputMask], 0.0f) << "offset " << j;
    }
}

TEST (ShifterVoice, ResetClearsBothChannelsAndKeepsPositions)
{
    ShifterVoice v (2048, 48000.0f);
    const auto left = signals::noise (5000, 1), right = signals::noise (5000, 2);
    std::vector<float> outLeft, outRight;
    voice::runStereo (v, left, right, outLeft, outRight, 1.3f);
    // The mono run comes last, so reset must also clear channel 1, which the latest call left
    // untouched.
    voice::run (v, left, 1.3f); // mono use afterwards

    // Positions are captured before the reset to show that it leaves them where they were.
    const int inputPos = v.inputPos, outputPos = v.outputPos;
    v.reset();
    EXPECT_EQ (v.inputPos, inputPos);
    EXPECT_EQ (v.outputPos, outputPos);
    EXPECT_EQ (v.analysisCounter, 0);
    EXPECT_EQ (v.synthesisCounter, 0);

    for (int ch = 0; ch < ShifterVoice::maxChannels; ++ch)
    {
        SCOPED_TRACE (ch);
        for (int i = 0; i < v.frameSize; ++i)
            ASSERT_EQ (v.inputRing[ch][i], 0.0f);
        // The output ring is doubleSize long, while the input ring is frameSize long.
        for (int i = 0; i < v.doubleSize; ++i)
            ASSERT_EQ (v.outputRing[ch][i], 0.0f);
        for (int k = 0; k < v.halfSize; ++k)
            ASSERT_EQ (v.magnitude[ch][k], 0.0f);
    }
}
