// CoherenceGain: bins whose phases advance as analysed keep their level; bins
// whose phases miss at random are made up within what the window overlap
// allows; onsets, unsteady ratios and a reset take the gain out.

#include "shifter/CoherenceGain.h"
#include "shifter/VoiceTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    // Syntheses enough for the gain to settle: a frame's length of steady
    // output before it fades in, the fade, and the smoothing, several times.
    constexpr int settleFrames = 80;

    // A stand-in for the voice's synthesis of `bins` bins at the hop N/8: unit
    // running phasors turned each synthesis by an analysed advance and by a
    // miss, which the test chooses per bin.
    struct Synthesis
    {
        explicit Synthesis (int n, unsigned seed = 1)
            : random (seed), n (n), half (n / 2), tables (n, (float) sampleRate), gain (n, tables.analysisWindow, tables.highBandWindow), running ((size_t) n, 0.0f), advance ((size_t) n, 0.0f), magnitude ((size_t) n / 2, 1.0f), mask ((size_t) n / 2, 1.0f)
        {
            for (int k = 0; k < half; ++k)
                running[(size_t) k] = 1.0f;
        }

        // One synthesis: returns each bin's gain for it.
        template <typename Miss>
        std::vector<float> step (bool steady, Miss missAt)
        {
            gain.beginFrame (steady, n / 8, true, magnitude.data(), {}, half);
            gain.keepRunning (running.data());
            for (int k = 0; k < half; ++k)
            {
                // the analysed advance: the bin centre's turn over the hop
                const double analysed = 2.0 * M_PI * k / 8.0;
                const double turn = analysed + missAt (k);
                advance[(size_t) k] = (float) std::cos (analysed);
                advance[(size_t) (half + k)] = (float) std::sin (analysed);
                const float re = running[(size_t) k], im = running[(size_t) (half + k)];
                const float c = (float) std::cos (turn), s = (float) std::sin (turn);
                running[(size_t) k] = re * c - im * s;
                running[(size_t) (half + k)] = re * s + im * c;
            }
            gain.measure (running.data(), advance.data(), magnitude.data(), half, true);
            std::vector<float> gains (gain.binGains(), gain.binGains() + half);
            gain.endFrame (mask.data(), half);
            return gains;
        }

        // A synthesis whose bins miss at random, evenly around the circle; a
        // run of them long enough for the gain to settle.
        std::vector<float> randomStep (bool steady)
        {
            return step (steady, [this] (int)
                         { return circle (random); });
        }
        void settle()
        {
            for (int f = 0; f < settleFrames; ++f)
                randomStep (true);
        }

        std::mt19937 random;
        std::uniform_real_distribution<double> circle { -M_PI, M_PI };
        const int n, half;
        VoiceTables tables;
        CoherenceGain gain;
        std::vector<float> running, advance, magnitude, mask;
    };

    // The power the low band keeps, against coherent frames, when its frames
    // add at random: keeping their shape under W1 (products of W1^2 over the
    // frames over each position), or spread evenly over the frame (mean W1^2
    // times W1). Over one hop of positions, as the output averages them.
    struct RandomFramePower
    {
        double shaped = 0.0, spread = 0.0;
    };

    RandomFramePower randomFramePower (const VoiceTables& t)
    {
        const int n = t.frameSize, hop = n / 8;
        double meanSquare = 0.0;
        for (int i = 0; i < n; ++i)
            meanSquare += (double) t.analysisWindow[i] * t.analysisWindow[i] / n;
        double coherent = 0.0, shaped = 0.0, spread = 0.0;
        for (int p = 0; p < hop; ++p)
        {
            double sum = 0.0;
            for (int i = p; i < n; i += hop)
            {
                const double w = t.analysisWindow[i];
                sum += w * w;
                shaped += w * w * w * w;
                spread += meanSquare * w * w;
            }
            coherent += sum * sum;
        }
        return { shaped / coherent, spread / coherent };
    }
}

TEST (CoherenceGain, BinsAdvancingAsAnalysedKeepTheirLevel)
{
    for (int n : { 2048, 8192 })
    {
        SCOPED_TRACE (testing::Message() << "N " << n);
        Synthesis s (n);
        std::vector<float> gains;
        for (int f = 0; f < settleFrames; ++f)
            gains = s.step (true, [] (int)
                            { return 0.0; });
        EXPECT_TRUE (s.gain.active());
        // float rounding of unit phasors over the syntheses
        constexpr float tolerance = 1e-4f;
        for (int k = 0; k < s.half; ++k)
            ASSERT_NEAR (gains[(size_t) k], 1.0f, tolerance) << "bin " << k;
    }
}

TEST (CoherenceGain, BinsMissingAtRandomAreMadeUpWithinTheOverlapsBounds)
{
    // Misses drawn evenly around the circle: frames add at random. The gain
    // then lies between what frames keeping their shape and frames spread
    // over their length would need, and never beyond the latter.
    for (int n : { 2048, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "N " << n);
        Synthesis s (n, 7);
        s.settle();
        double meanPowerGain = 0.0;
        int counted = 0;
        for (int f = 0; f < settleFrames; ++f)
        {
            for (float g : s.randomStep (true))
            {
                meanPowerGain += (double) g * g;
                ++counted;
            }
        }
        meanPowerGain /= counted;

        // the per-bin measure scatters over a few syntheses' worth of misses
        constexpr double scatter = 0.9;
        const auto bounds = randomFramePower (s.tables);
        EXPECT_GT (meanPowerGain, scatter / bounds.shaped);
        EXPECT_LT (meanPowerGain, 1.0 / bounds.spread);
    }
}

TEST (CoherenceGain, GoesOutWhenTheRatioMovesAndStaysOutUntilItHoldsAFrame)
{
    Synthesis s (2048, 3);
    s.settle();
    ASSERT_TRUE (s.gain.active());

    // Gone within a fade of eight syntheses once the ratio moves.
    for (int f = 0; f < 8; ++f)
        s.randomStep (false);
    EXPECT_FALSE (s.gain.active());
    for (float g : s.randomStep (false))
        ASSERT_EQ (g, 1.0f);

    // Steady again: nothing for a frame's length of output (eight hops).
    for (int f = 0; f < 7; ++f)
    {
        for (float g : s.randomStep (true))
            ASSERT_EQ (g, 1.0f) << "synthesis " << f;
    }

    // A reset takes it out at once.
    s.settle();
    ASSERT_TRUE (s.gain.active());
    s.gain.reset();
    EXPECT_FALSE (s.gain.active());
}

TEST (CoherenceGain, AnOnsetTakesTheGainOutOfItsBins)
{
    // Bins missing at random, made up; then some of them rise tenfold (an
    // onset, restarting out of phase with the frames before): no gain there,
    // while the others keep theirs.
    Synthesis s (2048, 11);
    s.settle();

    constexpr int first = 100, last = 120;
    constexpr float rise = 10.0f;
    for (int k = first; k < last; ++k)
        s.magnitude[(size_t) k] *= rise;
    const auto gains = s.randomStep (true);
    for (int k = first; k < last; ++k)
        EXPECT_EQ (gains[(size_t) k], 1.0f) << "bin " << k;

    double madeUp = 0.0;
    for (int k = 0; k < first; ++k)
        madeUp += gains[(size_t) k] / first;
    EXPECT_GT (madeUp, 1.5) << "the bins without an onset keep their gain";
}

TEST (CoherenceGain, BinsFarBelowTheirNeighboursKeepTheirLevel)
{
    // Between the partials of a tone, bins 30 dB below the strongest around
    // them (side lobes, locking leftovers) would stand out as lines if made
    // up: they keep their level, while bins as strong as their neighbours
    // are made up.
    Synthesis s (2048, 5);
    constexpr int quietFrom = 200, quietTo = 204;
    constexpr float quiet = 0.03f;
    for (int k = quietFrom; k < quietTo; ++k)
        s.magnitude[(size_t) k] = quiet;
    s.settle();
    const auto gains = s.randomStep (true);
    for (int k = quietFrom; k < quietTo; ++k)
        EXPECT_EQ (gains[(size_t) k], 1.0f) << "bin " << k;
    for (int k : { quietFrom - 40, quietTo + 40 })
        EXPECT_GT (gains[(size_t) k], 1.2f) << "bin " << k;
}

TEST (CoherenceGain, Avx2KernelGivesTheSse2KernelsBits)
{
    // Two channels of random phasors, advances and levels, with bins that
    // rise now and then (onsets, and the rising bins' counted misses), with
    // and without the partials' positions, analyses at most syntheses, over
    // bin counts that end in a last group of four as well as in whole
    // groups of eight: every synthesis's gains must match bit for bit.
    if (! CoherenceGain::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    struct Case
    {
        int n, bins;
    };
    constexpr Case cases[] = { { 2048, 1017 }, { 2048, 1024 }, { 4096, 331 } };
    constexpr int frames = 60;
    constexpr int channels = 2;
    constexpr float riseChance = 0.05f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.n << ", bins " << c.bins);
        const VoiceTables tables (c.n, (float) sampleRate);
        CoherenceGain sse2 (c.n, tables.analysisWindow, tables.highBandWindow);
        CoherenceGain avx2 (c.n, tables.analysisWindow, tables.highBandWindow);
        sse2.useKernel (CoherenceGain::Kernel::sse2);
        avx2.useKernel (CoherenceGain::Kernel::avx2);
        ASSERT_EQ (avx2.kernel(), CoherenceGain::Kernel::avx2);

        const int half = c.n / 2;
        std::mt19937 random (7u + (unsigned) c.bins);
        std::uniform_real_distribution<float> circle (-3.14159265f, 3.14159265f), unit (0.0f, 1.0f);
        std::vector<float> level ((size_t) half), mask ((size_t) half), magnitude[channels], running[channels], advance[channels];
        for (int ch = 0; ch < channels; ++ch)
        {
            magnitude[ch].assign ((size_t) half, 1.0f);
            running[ch].assign ((size_t) c.n, 0.0f);
            advance[ch].assign ((size_t) c.n, 0.0f);
        }
        const auto phasors = [&] (std::vector<float>& v)
        {
            for (int k = 0; k < half; ++k)
            {
                const float a = circle (random);
                v[(size_t) k] = std::cos (a);
                v[(size_t) (half + k)] = std::sin (a);
            }
        };
        // where known, the peak each bin belongs to, and a steady partial at
        // about half the peaks
        std::vector<std::int32_t> peakOf ((size_t) half);
        std::vector<float> positionAt ((size_t) half);
        for (int k = 0; k < half; ++k)
        {
            peakOf[(size_t) k] = std::clamp (k + (int) (8.0f * unit (random)) - 4, 0, c.bins - 1);
            positionAt[(size_t) k] = unit (random) < 0.5f ? -1.0f : (float) k + unit (random) - 0.5f;
        }
        const CoherenceGain::Partials partials { peakOf.data(), positionAt.data() };
        bool madeUp = false;
        for (int f = 0; f < frames; ++f)
        {
            for (int k = 0; k < half; ++k)
            {
                mask[(size_t) k] = unit (random);
                level[(size_t) k] = 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float rise = unit (random) < riseChance ? 10.0f : 1.0f;
                    magnitude[ch][(size_t) k] = rise * (0.5f + unit (random));
                    level[(size_t) k] += magnitude[ch][(size_t) k];
                }
            }
            // the partials known from the second half of the run on
            const auto known = f < frames / 2 ? CoherenceGain::Partials {} : partials;
            const bool analysed = f % 3 != 1;
            sse2.beginFrame (true, c.n / 8, analysed, level.data(), known, c.bins);
            avx2.beginFrame (true, c.n / 8, analysed, level.data(), known, c.bins);
            for (int ch = 0; ch < channels; ++ch)
            {
                sse2.keepRunning (running[ch].data());
                avx2.keepRunning (running[ch].data());
                phasors (running[ch]);
                phasors (advance[ch]);
                sse2.measure (running[ch].data(), advance[ch].data(), magnitude[ch].data(), c.bins, ch == 0);
                avx2.measure (running[ch].data(), advance[ch].data(), magnitude[ch].data(), c.bins, ch == 0);
            }
            for (int k = 0; k < c.bins; ++k)
            {
                ASSERT_EQ (sse2.binGains()[k], avx2.binGains()[k]) << "synthesis " << f << ", bin " << k;
                madeUp = madeUp || sse2.binGains()[k] > 1.0f;
            }
            sse2.endFrame (mask.data(), c.bins);
            avx2.endFrame (mask.data(), c.bins);
        }
        EXPECT_TRUE (madeUp) << "the gains came in";
    }
}
