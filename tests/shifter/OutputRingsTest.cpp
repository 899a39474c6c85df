// OutputRings: where a frame lands, what reading returns and clears, the
// ratios positions keep, and the old output's fade at a jump.

#include "shifter/OutputRings.h"
#include "support/ScalarOverlapAdd.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr int frameSize = 2048;
    // Frame samples are read through a 32-tap sinc of about 80 dB, in single
    // precision, at positions up to N.
    constexpr float interpolationTolerance = 2e-3f;

    // Windows of 2 give every position a weight of 2 x 2 = 4, the steady
    // overlap-add weight, which reads out unscaled.
    struct TestFrame
    {
        std::vector<float> low, high, window;
        OutputRings::Frame frame {};

        explicit TestFrame (float (*sample) (int))
            : low ((size_t) frameSize + 1, 0.0f), high ((size_t) frameSize + 1, 0.0f), window ((size_t) frameSize, 2.0f)
        {
            for (int i = 0; i < frameSize; ++i)
                low[(size_t) i] = sample (i);
            for (int ch = 0; ch < OutputRings::maxChannels; ++ch)
            {
                frame.low[ch] = low.data();
                frame.high[ch] = high.data();
            }
            frame.channels = 1;
            frame.lowWindow = frame.highWindow = window.data();
            frame.fadeIn = nullptr;
        }
    };

    // A frame as the inverse transform leaves it: N-periodic and band-limited
    // (a low and a high partial, at bins 3 and 700 of 1024).
    double periodic (double x)
    {
        constexpr double twoPi = 6.283185307179586;
        return std::cos (twoPi * 3.0 * x / frameSize) + 0.5 * std::sin (twoPi * 700.0 * x / frameSize + 1.0);
    }
    float periodicAt (int i) { return (float) periodic (i); }
    float one (int) { return 1.0f; }
    float two (int) { return 2.0f; }

    float readOne (OutputRings& rings)
    {
        float out[OutputRings::maxChannels] = {};
        rings.readAndClear (out, 1);
        return out[0];
    }
}

TEST (OutputRings, ReadsAFrameAtEachPositionsRatioOverItsFraming)
{
    struct Case
    {
        float ratio;
        double framing, start;
    };
    // Compressed (ratio 1 and above, framing 1), stretched (framing below 1),
    // and a read that starts in its lead-in (negative start).
    const Case cases[] = { { 1.0f, 1.0, 0.0 }, { 1.5f, 1.0, 0.0 }, { 0.5f, 0.5, 0.0 }, { 0.6f, 0.75, 0.0 }, { 2.0f, 1.0, -10.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", framing " << c.framing << ", start " << c.start);
        OutputRings rings (frameSize);
        TestFrame f (periodicAt);
        rings.addFrame (f.frame, { c.start, c.framing, 2 * frameSize - 1, c.ratio });

        // Position j reads the frame's signal at g = start + j ratio / framing,
        // between its samples too, as far as frame sample N; 2 x the signal.
        const double step = (double) c.ratio / c.framing;
        for (int j = 0; j < 2 * frameSize; ++j)
        {
            const double g = c.start + j * step;
            const float expected = g < 0.0 || g >= frameSize ? 0.0f : 2.0f * (float) periodic (g);
            ASSERT_NEAR (readOne (rings), expected, interpolationTolerance) << "position " << j;
        }
    }
}

TEST (OutputRings, ReadingClearsEveryPositionForTheNextTurn)
{
    OutputRings rings (frameSize);
    TestFrame f (one);
    rings.addFrame (f.frame, { 0.0, 1.0, 2 * frameSize - 1, 1.0f });
    EXPECT_EQ (rings.weightedLength (frameSize + 1, 4.0f), frameSize);

    const int start = rings.readPosition();
    for (int j = 0; j < 2 * frameSize; ++j)
        readOne (rings);
    EXPECT_EQ (rings.readPosition(), start) << "one whole turn";
    EXPECT_EQ (rings.weightedLength (frameSize + 1, 0.0f), frameSize + 1);
    EXPECT_EQ (rings.weightedLength (frameSize + 1, 1e-30f), 0) << "no weight left";
    for (int j = 0; j < 2 * frameSize; ++j)
        ASSERT_EQ (readOne (rings), 0.0f) << "position " << j;
}

TEST (OutputRings, LaterFramesKeepTheRatiosTheFirstSet)
{
    OutputRings rings (frameSize);
    TestFrame f (one);
    constexpr float unset = 9.0f;

    // A frame at ratio 2 read from frame sample N/2 reaches N/4 positions;
    // one at ratio 1 from sample 0 after it reads those at 2, then sets the
    // rest it reaches to 1: N/4 + N/2 positions in all.
    const int quarter = frameSize / 4;
    rings.addFrame (f.frame, { frameSize / 2.0, 1.0, 2 * frameSize - 1, 2.0f });
    rings.addFrame (f.frame, { 0.0, 1.0, 2 * frameSize - 1, 1.0f });
    EXPECT_EQ (rings.ratioAt (0, unset), 2.0f);
    EXPECT_EQ (rings.ratioAt (quarter - 1, unset), 2.0f);
    EXPECT_EQ (rings.ratioAt (quarter, unset), 1.0f);
    EXPECT_EQ (rings.ratioAt (3 * quarter - 1, unset), 1.0f);
    EXPECT_EQ (rings.ratioAt (3 * quarter, unset), unset);
    EXPECT_FALSE (rings.coveredRatiosAre (1.0f));

    // Reading moves the covered positions along.
    for (int j = 0; j < quarter; ++j)
        readOne (rings);
    EXPECT_EQ (rings.ratioAt (0, unset), 1.0f);
    EXPECT_TRUE (rings.coveredRatiosAre (1.0f));

    rings.forgetRatios();
    EXPECT_EQ (rings.ratioAt (0, unset), unset);
}

TEST (OutputRings, FramesBelowRatioOneComeOutAtTheirLevelWhateverTheirHop)
{
    // Below ratio 1 frames of N samples land analysisHop / r apart, a
    // fraction of a sample off whole positions and a few samples off the
    // N / 8 that sine windows overlap-add flat at (the sum of their squares
    // at 255.24 wavers by 0.1 %). A steady 1 under the analysis window, at
    // the level frames carry for the steady weight of 4, added at such hops
    // from its exact (fractional) start, reads out as 1 throughout, through
    // the one-at-a-time and the four-wide read alike.
    constexpr double twoPi = 6.283185307179586;
    // The windows are read at the frame sample below each read, up to a
    // sample from where the frame is read: 3 .. 5e-4 at fractional hops.
    constexpr float levelTolerance = 6e-4f;
    struct Case
    {
        float ratio;
        double hop; // output samples between frames
    };
    const Case cases[] = { { 0.5f, 256.0 }, { 0.5f, 254.00002 }, { 0.7491535f, 255.24 }, { 0.6f, 250.5 }, { 0.9f, 255.9 } };

    // the frame's windows and its low band re-filled in place
    TestFrame f (one);
    for (int i = 0; i < frameSize; ++i)
    {
        f.window[(size_t) i] = (float) std::sin (twoPi * 0.5 * i / (frameSize - 1));
        f.low[(size_t) i] = 0.25f * f.window[(size_t) i];
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", hop " << c.hop);
        OutputRings rings (frameSize);
        double remainder = 0.0;
        int read = 0;
        std::vector<float> out;
        while (read < 4 * frameSize)
        {
            rings.addFrame (f.frame, { -remainder, (double) c.ratio, 2 * frameSize - 1, c.ratio });
            remainder += c.hop;
            const int hop = (int) remainder;
            remainder -= hop;
            std::vector<float> block ((size_t) hop);
            float* channels[OutputRings::maxChannels] = { block.data(), block.data() };
            rings.readAndClear (channels, 0, hop, 1);
            out.insert (out.end(), block.begin(), block.end());
            read += hop;
        }
        // From where eight frames overlap on.
        for (size_t j = (size_t) frameSize; j < out.size(); ++j)
            ASSERT_NEAR (out[j], 1.0f, levelTolerance) << "position " << j;
    }
}

TEST (OutputRings, FadeOutHandsTheOldOutputAtFullLevelToTheNew)
{
    // The old output: a frame of 1s under windows of 1, weight 1 per
    // position, a quarter of steady state. Faded out, it is brought to full
    // level (its samples over its weight, times 4) under the old share of the
    // cross-fade; a new frame of that level (2s under windows of 2) fading in
    // under the new share then continues it without a step, and nothing of
    // the old output is left beyond the cross-fade.
    OutputRings rings (frameSize);
    TestFrame old (one);
    std::fill (old.window.begin(), old.window.end(), 1.0f);
    rings.addFrame (old.frame, { 0.0, 1.0, 2 * frameSize - 1, 1.0f });

    CrossFade fade;
    fade.origin = rings.readPosition();
    fade.start = 100;
    fade.length = 64;
    rings.fadeOut (fade);
    rings.forgetRatios();

    TestFrame next (two);
    next.frame.fadeIn = &fade;
    rings.addFrame (next.frame, { 0.0, 1.0, 2 * frameSize - 1, 1.0f });

    constexpr float fullLevel = 4.0f;
    constexpr float scaleTolerance = 1e-5f; // a few products and one division in float
    for (int x = 0; x < 2 * frameSize; ++x)
        ASSERT_NEAR (readOne (rings), x < frameSize ? fullLevel : 0.0f, scaleTolerance * fullLevel) << "sample " << x;
}

TEST (CrossFade, RisesFromZeroToOneOverItsLength)
{
    CrossFade fade;
    fade.start = 100;
    fade.length = 64;
    EXPECT_EQ (fade.newShare (0), 0.0f);
    EXPECT_EQ (fade.newShare (99), 0.0f);
    EXPECT_EQ (fade.newShare (100), 0.0f);
    EXPECT_NEAR (fade.newShare (fade.centre()), 0.5f, 1e-6f);
    EXPECT_EQ (fade.newShare (fade.end()), 1.0f);
    for (int x = fade.start; x < fade.end(); ++x)
        EXPECT_LT (fade.newShare (x), fade.newShare (x + 1)) << "sample " << x;
}

TEST (OutputRings, FourWideAddingMatchesTheScalarTwinBitForBit)
{
    // Seeded random frames and windows, several overlapping frames at
    // different ratios and framings, mono and stereo: the same operations in
    // the same order, so the read-out agrees to the bit. The first frame sets
    // the positions' ratios: above ratio 1, or below it (made up exactly).
    struct Case
    {
        float ratio;
        double framing, start;
    };
    const std::vector<Case> orders[] = {
        { { 1.5f, 1.0, -7.25 }, { 1.37f, 1.0, 0.0 }, { 0.8f, 0.8, 0.0 }, { 0.61f, 0.75, 0.0 }, { 2.9f, 1.0, 3.5 } },
        { { 0.8f, 0.8, -0.4 }, { 0.61f, 0.75, 0.0 }, { 1.37f, 1.0, 0.0 }, { 1.5f, 1.0, -7.25 }, { 2.9f, 1.0, 3.5 } },
    };

    for (int run = 0; run < 4; ++run)
    {
        const auto& frames = orders[run / 2];
        const int channels = 1 + run % 2;
        SCOPED_TRACE (testing::Message() << channels << " channels, first ratio " << frames.front().ratio);
        OutputRings rings (frameSize);
        scalarOverlapAdd::Rings twin (frameSize);
        std::vector<float> low[2], high[2];
        const auto w1 = signals::noise (frameSize, 21, 1.0f), w2 = signals::noise (frameSize, 22, 1.0f);
        int covered = 0;
        unsigned seed = 30;
        for (const auto& c : frames)
        {
            OutputRings::Frame frame {};
            for (int ch = 0; ch < 2; ++ch)
            {
                low[ch] = signals::noise (frameSize + 1, ++seed, 1.0f);
                high[ch] = signals::noise (frameSize + 1, ++seed, 1.0f);
                low[ch].back() = high[ch].back() = 0.0f;
                frame.low[ch] = low[ch].data();
                frame.high[ch] = high[ch].data();
            }
            frame.channels = channels;
            frame.lowWindow = w1.data();
            frame.highWindow = w2.data();
            rings.addFrame (frame, { c.start, c.framing, 2 * frameSize - 1, c.ratio });
            covered = twin.add (low, high, channels, w1, w2, c.start, c.framing, c.ratio, rings.readPosition(), covered);

            // a hop's worth read out between frames
            for (int j = 0; j < frameSize / 8; ++j)
            {
                const int at = rings.readPosition();
                float out[OutputRings::maxChannels] = {};
                rings.readAndClear (out, channels);
                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ (out[ch], twin.read (at, ch, covered > 0)) << "position " << at << ", channel " << ch;
                for (int ch = 0; ch < 2; ++ch)
                    twin.low[(size_t) ch][(size_t) at] = twin.high[(size_t) ch][(size_t) at] = 0.0f;
                twin.lowWeight[(size_t) at] = twin.highWeight[(size_t) at] = 0.0f;
                covered = std::max (covered - 1, 0);
            }
        }
    }
}
