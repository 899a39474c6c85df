// PhasorKernels: running phasors turn by their advances (or restart) and stay
// unit, locked bins take their peak's turn, the bands split the amplitude by
// the mask; the AVX2 build gives the SSE2 build's bits.

#include "shifter/OwnedBuffer.h"
#include "shifter/PhasorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    // The kernels compare each bin's mode with the restart and lock values handed to them in
    // Phasors and Analysis. The analysis test also uses restartMode (1) as a bit mask, so lock
    // bins (2) never match it.
    constexpr std::uint8_t advanceMode = 0, restartMode = 1, lockMode = 2;

    // Seeded random unit phasors, modes, peaks and amplitudes for `half` bins.
    struct Bins
    {
        // Each complex buffer holds `half` real parts followed by `half` imaginary parts, so it
        // has 2 * half floats. Per-bin buffers have `half` entries.
        Bins (int half, unsigned seed)
            : half (half), advance (2 * half), last (2 * half), running (2 * half), turn (2 * half), low (2 * half), high (2 * half), mode (half), peak (half), source (half), gains (half), mask (half)
        {
            // The generator is seeded, so two Bins built with the same seed hold identical inputs.
            // The AVX2-against-SSE2 tests depend on this to compare bits.
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> circle (-3.14159265f, 3.14159265f), unit (0.0f, 1.0f);
            for (int k = 0; k < half; ++k)
            {
                // The advances, analysed phasors and running phasors are all filled the same way,
                // each with a random angle.
                for (float* p : { advance + 0, last + 0, running + 0 })
                {
                    // unit within a reciprocal estimate, as the voice's are
                    const float a = circle (random), length = 1.0f + 3e-4f * (unit (random) - 0.5f);
                    // The length is within 1.5e-4 of 1, so the kernels' outputs must be normalised
                    // rather than just multiplied.
                    p[k] = length * std::cos (a);
                    p[half + k] = length * std::sin (a);
                }
                const float pick = unit (random);
                // As drawn, about 30% of bins advance, 10% restart and 60% lock before the pass
                // below demotes some of them.
                mode[k] = pick < 0.3f ? advanceMode : (pick < 0.4f ? restartMode : lockMode);
                // (int) (6 u) is 0..5, so a locked bin's peak lies k-3 .. k+2, clamped to the
                // bins. For example, bin 0 with offset -2 clamps to peak 0, its own bin, and is
                // then demoted.
                peak[k] = mode[k] == lockMode ? std::clamp (k + (int) (6.0f * unit (random)) - 3, 0, half - 1) : k;
                source[k] = unit (random);
                gains[k] = 1.0f + unit (random);
                // The sources and masks lie in [0, 1) and the gains in [1, 2).
                mask[k] = unit (random);
            }
            // peaks are never locked: a bin locked to a locked bin runs on
            for (int k = 0; k < half; ++k)
                if (mode[k] == lockMode && (peak[k] == k || mode[peak[k]] == lockMode))
                {
                    // Modes only ever change from lock to advance here. So after this single pass,
                    // no locked bin points at itself or at a locked bin, whatever order the peaks
                    // come in.
                    mode[k] = advanceMode;
                    peak[k] = k;
                }
        }

        // The kernels write their results into the Bins' own buffers; the checks read them back
        // from running, turn, low and high.
        phasorKernels::Phasors phasors() { return { half, advance, last, running, mode, restartMode, lockMode, peak, turn }; }
        // The 0.25 scale reappears in the expected band sum below.
        phasorKernels::Bands bands() { return { half, running, source, gains, mask, 0.25f, low, high }; }
        // This rebuilds bin k's complex value from the split real and imaginary halves.
        std::complex<float> at (const float* p, int k) const { return { p[k], p[half + k] }; }

        const int half;
        OwnedBuffer<float> advance, last, running, turn, low, high;
        OwnedBuffer<std::uint8_t> mode;
        OwnedBuffer<std::int32_t> peak;
        OwnedBuffer<float> source, gains, mask;
    };

    // bins counts ending in a last group of four as well as in whole eights
    constexpr int halves[] = { 1024, 92, 36 };
}

TEST (PhasorKernels, RunningPhasorsTurnByTheirAdvancesAndStayUnit)
{
    // float rounding of a few products, and the root's
    constexpr float tolerance = 1e-5f;
    for (int half : halves)
    {
        SCOPED_TRACE (testing::Message() << "bins " << half);
        Bins b (half, 3);
        std::vector<std::complex<float>> expected ((size_t) half);
        for (int k = 0; k < half; ++k)
        {
            // Restart bins take their analysed phasor. Every other bin, lock bins included at this
            // stage, multiplies its running phasor by its advance. Both results are normalised,
            // since the inputs are only near unit length.
            const auto q = b.mode[k] == restartMode ? b.at (b.last, k) : b.at (b.running, k) * b.at (b.advance, k);
            expected[(size_t) k] = q / std::abs (q);
        }
        // This runs over bins 0 to half; the same range is used for every kernel call in this
        // file.
        phasorKernels::advanceRunning (phasorKernels::Kernel::sse2, b.phasors(), 0, half);
        for (int k = 0; k < half; ++k)
            ASSERT_LT (std::abs (b.at (b.running, k) - expected[(size_t) k]), tolerance) << "bin " << k;

        // each locked bin: its peak's running phasor times its own analysed
        // one over the peak's analysed one
        std::vector<std::complex<float>> locked ((size_t) half);
        for (int k = 0; k < half; ++k)
        {
            const int p = b.peak[k];
            // Peaks are never locked, so the peak's running phasor is the one advanceRunning left.
            // The expected value therefore does not depend on the order in which lockToPeaks
            // visits bins.
            const auto q = b.at (b.running, p) * b.at (b.last, k) * std::conj (b.at (b.last, p));
            locked[(size_t) k] = b.mode[k] == lockMode ? q / std::abs (q) : b.at (b.running, k);
        }
        phasorKernels::lockToPeaks (phasorKernels::Kernel::sse2, b.phasors(), 0, half);
        for (int k = 0; k < half; ++k)
            ASSERT_LT (std::abs (b.at (b.running, k) - locked[(size_t) k]), tolerance) << "bin " << k;

        // the bands add up to the amplitude at the running phase
        phasorKernels::fillBands (phasorKernels::Kernel::sse2, b.bands(), 0, half);
        for (int k = 0; k < half; ++k)
        {
            const auto sum = b.at (b.low, k) + b.at (b.high, k);
            // The low and high bands together must give 0.25 x source x gain at the running phase.
            const auto want = 0.25f * b.source[k] * b.gains[k] * b.at (b.running, k);
            ASSERT_LT (std::abs (sum - want), tolerance) << "bin " << k;
            // The mask is the low band's share of that amplitude; the high band takes the rest.
            ASSERT_NEAR (std::abs (b.at (b.low, k)), b.mask[k] * std::abs (want), tolerance) << "bin " << k;
        }
    }
}

TEST (PhasorKernels, Avx2GivesTheSse2Bits)
{
    // On processors without AVX2 there is nothing to compare against, so the test is skipped.
    if (! phasorKernels::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (int half : halves)
        for (unsigned seed : { 1u, 2u })
        {
            SCOPED_TRACE (testing::Message() << "bins " << half << ", seed " << seed);
            Bins sse2 (half, seed), avx2 (half, seed);
            // This checks for exact equality, not a tolerance: both builds must do the same
            // operations in the same order.
            const auto same = [&] (const float* a, const float* b, int count)
            {
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ (a[i], b[i]) << "at " << i;
            };
            phasorKernels::advanceRunning (phasorKernels::Kernel::sse2, sse2.phasors(), 0, half);
            phasorKernels::advanceRunning (phasorKernels::Kernel::avx2, avx2.phasors(), 0, half);
            same (sse2.running, avx2.running, 2 * half);
            phasorKernels::lockToPeaks (phasorKernels::Kernel::sse2, sse2.phasors(), 0, half);
            phasorKernels::lockToPeaks (phasorKernels::Kernel::avx2, avx2.phasors(), 0, half);
            // The turn buffer is compared too, so any difference in what either build leaves there
            // also fails.
            same (sse2.turn, avx2.turn, 2 * half);
            same (sse2.running, avx2.running, 2 * half);
            phasorKernels::fillBands (phasorKernels::Kernel::sse2, sse2.bands(), 0, half);
            phasorKernels::fillBands (phasorKernels::Kernel::avx2, avx2.bands(), 0, half);
            same (sse2.low, avx2.low, 2 * half);
            same (sse2.high, avx2.high, 2 * half);
        }
}

TEST (PhasorKernels, AnalysisMeasuresMagnitudesAndPhasorsAndTheirTurns)
{
    // The magnitudes' root is refined to float rounding; the phasors take
    // the 12-bit reciprocal estimate (relative error under 1.5 * 2^-12).
    constexpr float rootTolerance = 1e-6f, phasorTolerance = 4e-4f;
    // The SSE2 build is always checked; the AVX2 build is checked only where the processor has it.
    const auto kernels = phasorKernels::hasAvx2() ? std::vector<phasorKernels::Kernel> { phasorKernels::Kernel::sse2, phasorKernels::Kernel::avx2 }
                                                  : std::vector<phasorKernels::Kernel> { phasorKernels::Kernel::sse2 };
    for (int half : halves)
        for (auto kernel : kernels)
        {
            SCOPED_TRACE (testing::Message() << "bins " << half << ", kernel " << (int) kernel);
            Bins b (half, 5);
            // a spectrum: the running phasors scaled by the sources; the
            // sum starts from the gains, to check it is added to
            OwnedBuffer<float> spectrum (2 * half), magnitude (half), sum (half);
            for (int k = 0; k < half; ++k)
            {
                // The spectrum's magnitude is 3 x source times a near-unit length.
                spectrum[k] = 3.0f * b.source[k] * b.running[k];
                spectrum[half + k] = 3.0f * b.source[k] * b.running[half + k];
                // The sum is seeded with the gains so the exact check below shows the magnitude is
                // added to it, not stored over it.
                sum[k] = b.gains[k];
            }
            phasorKernels::measureMagnitudes (kernel, { spectrum + 0, spectrum + half, magnitude, sum }, 0, half);
            for (int k = 0; k < half; ++k)
            {
                const float want = std::abs (b.at (spectrum, k));
                // The tolerance scales with 1 + want, so large magnitudes are held to relative
                // accuracy.
                ASSERT_NEAR (magnitude[k], want, rootTolerance * (1.0f + want)) << "bin " << k;
                ASSERT_EQ (sum[k], b.gains[k] + magnitude[k]) << "bin " << k;
            }

            // analysePhasors overwrites `last`, so the previous phasors are saved first to build
            // the expected turn.
            std::vector<std::complex<float>> lastBefore ((size_t) half);
            for (int k = 0; k < half; ++k)
                lastBefore[(size_t) k] = b.at (b.last, k);
            const phasorKernels::Analysis analysis { half, spectrum, magnitude, b.mode, restartMode, b.advance, b.last };
            phasorKernels::analysePhasors (kernel, analysis, 0, half);
            for (int k = 0; k < half; ++k)
            {
                const auto phasor = b.at (spectrum, k) / std::abs (b.at (spectrum, k));
                // Each bin's analysed phasor becomes its spectrum value normalised to unit length.
                ASSERT_LT (std::abs (b.at (b.last, k) - phasor), phasorTolerance) << "bin " << k;
                // restartMode is bit 1: lock (2) lanes keep the turn
                const auto turn = (b.mode[k] & restartMode) != 0 ? phasor : phasor * std::conj (lastBefore[(size_t) k]);
                // The turn is the product of two approximate phasors, so it gets twice the phasor
                // tolerance.
                ASSERT_LT (std::abs (b.at (b.advance, k) - turn), 2.0f * phasorTolerance) << "bin " << k;
            }
        }
}

TEST (PhasorKernels, Avx2AnalysisGivesTheSse2Bits)
{
    if (! phasorKernels::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (int half : halves)
    {
        SCOPED_TRACE (testing::Message() << "bins " << half);
        Bins sse2 (half, 9), avx2 (half, 9);
        Bins* both[] = { &sse2, &avx2 };
        const phasorKernels::Kernel kernels[] = { phasorKernels::Kernel::sse2, phasorKernels::Kernel::avx2 };
        for (int side = 0; side < 2; ++side)
        {
            Bins& b = *both[side];
            // the running phasors stand for a spectrum, the sources for
            // magnitudes summed into the gains
            phasorKernels::measureMagnitudes (kernels[side], { b.running + 0, b.running + half, b.source, b.gains }, 0, half);
            // `source` is overwritten with magnitudes, which analysePhasors then reads, and
            // `gains` accumulates them. The two calls must therefore run in this order.
            phasorKernels::analysePhasors (kernels[side], { half, b.running, b.source, b.mode, restartMode, b.advance, b.last }, 0, half);
        }
        for (int i = 0; i < half; ++i)
        {
            // The magnitude and sum outputs must also agree bit for bit.
            ASSERT_EQ (sse2.source[i], avx2.source[i]) << "magnitude " << i;
            ASSERT_EQ (sse2.gains[i], avx2.gains[i]) << "sum " << i;
        }
        for (int i = 0; i < 2 * half; ++i)
        {
            ASSERT_EQ (sse2.advance[i], avx2.advance[i]) << "advance " << i;
            ASSERT_EQ (sse2.last[i], avx2.last[i]) << "phasor " << i;
        }
    }
}

TEST (PhasorKernels, AdvancesSumByMagnitudeAndTheirTurnsMoveTheWander)
{
    // float rounding of a few products and the root
    constexpr float tolerance = 1e-5f;
    constexpr float share = 0.3f;
    const auto kernels = phasorKernels::hasAvx2() ? std::vector<phasorKernels::Kernel> { phasorKernels::Kernel::sse2, phasorKernels::Kernel::avx2 }
                                                  : std::vector<phasorKernels::Kernel> { phasorKernels::Kernel::sse2 };
    for (int half : halves)
        for (auto kernel : kernels)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << "bins " << half << ", kernel " << (int) kernel << ", channels " << channels);
                Bins b (half, 13);
                // the second channel: the analysed phasors, weighed by the gains
                OwnedBuffer<float> sum (2 * half);
                // Channel buffers are passed in pairs: the first channel takes advance weighed by
                // source, the second takes last weighed by gains.
                const phasorKernels::AdvanceSums sums { half, channels, { b.advance, b.last }, { b.source, b.gains }, sum };
                phasorKernels::sumAdvances (kernel, sums, 0, half);
                for (int k = 0; k < half; ++k)
                {
                    auto want = b.source[k] * b.at (b.advance, k);
                    if (channels == 2)
                        want += b.gains[k] * b.at (b.last, k);
                    // Two products are summed per bin, so the tolerance is three times the
                    // single-product one.
                    ASSERT_LT (std::abs (b.at (sum, k) - want), tolerance * 3.0f) << "bin " << k;
                }

                // the wander: bins of age 2 and more move by share towards
                // the sine of the turn from `running` (the last analysis's
                // sums) to `sum`, 1 past a quarter turn; younger bins keep it
                OwnedBuffer<std::uint8_t> age (half);
                std::vector<float> expected ((size_t) half);
                for (int k = 0; k < half; ++k)
                {
                    // Ages cycle 0, 1, 2, 3, so every fourth pair of bins (ages 0 and 1) checks
                    // that young bins keep their wander.
                    age[k] = (std::uint8_t) (k % 4);
                    const auto turn = b.at (sum, k) * std::conj (b.at (b.running, k));
                    // Within a quarter turn (positive real part) the target is the turn's absolute
                    // sine; past it, the target is 1. For example, a 30 degree turn gives 0.5, so
                    // a mask of 0.2 moves to 0.2 + 0.3 (0.5 - 0.2) = 0.29.
                    const float moved = turn.real() > 0.0f ? std::abs (turn.imag()) / std::abs (turn) : 1.0f;
                    expected[(size_t) k] = age[k] > 1 ? b.mask[k] + share * (moved - b.mask[k]) : b.mask[k];
                }
                const phasorKernels::Wander wander { half, sum, b.running, b.mask, age, true, share };
                phasorKernels::compareAdvances (kernel, wander, 0, half);
                for (int k = 0; k < half; ++k)
                {
                    ASSERT_NEAR (b.mask[k], expected[(size_t) k], tolerance) << "bin " << k;
                    // Whatever the age, compareAdvances copies the new sums into `running`,
                    // exactly, for the next comparison.
                    ASSERT_EQ (b.running[k], sum[k]) << "bin " << k;
                    ASSERT_EQ (b.running[half + k], sum[half + k]) << "bin " << k;
                }
            }
}

TEST (PhasorKernels, Avx2AdvancesGiveTheSse2Bits)
{
    if (! phasorKernels::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (int half : halves)
        for (bool compared : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "bins " << half << ", compared " << compared);
            Bins sse2 (half, 17), avx2 (half, 17);
            Bins* both[] = { &sse2, &avx2 };
            const phasorKernels::Kernel kernels[] = { phasorKernels::Kernel::sse2, phasorKernels::Kernel::avx2 };
            for (int side = 0; side < 2; ++side)
            {
                Bins& b = *both[side];
                // Two channels are summed straight into `turn`, which compareAdvances then
                // measures against `running`.
                phasorKernels::sumAdvances (kernels[side], { half, 2, { b.advance, b.last }, { b.source, b.gains }, b.turn }, 0, half);
                // Here the mode buffer serves as the ages; its values 0..2 include ages that move
                // the wander.
                phasorKernels::compareAdvances (kernels[side], { half, b.turn, b.running, b.mask, b.mode, compared, 0.3f }, 0, half);
            }
            for (int i = 0; i < 2 * half; ++i)
            {
                ASSERT_EQ (sse2.turn[i], avx2.turn[i]) << "sum " << i;
                ASSERT_EQ (sse2.running[i], avx2.running[i]) << "before " << i;
            }
            for (int i = 0; i < half; ++i)
                ASSERT_EQ (sse2.mask[i], avx2.mask[i]) << "wander " << i;
        }
}
