#include "shifter/HartleyTransform.h"
#include "support/AllocationCounter.h"
#include "support/ScalarHartley.h"
#include "support/Signals.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
    // Every size the transform supports up to the voice's largest, so both first
    // passes (log2 N even: radix 4, odd: radix 8) and every stage count are covered.
    constexpr int sizes[] = { 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

    constexpr double floatEpsilon = std::numeric_limits<float>::epsilon();

    // Float rounding in a radix-2^k transform grows with the number of passes, so
    // errors are bounded by a small multiple of epsilon * log2 N relative to the
    // output's RMS (a misplaced or mis-rotated term gives an error near 1 instead).
    constexpr double peakErrorPerLog2Size = 2.0 * floatEpsilon;

    // forward then inverse passes the data through twice as many operations.
    constexpr double roundTripErrorPerLog2Size = 2.0 * peakErrorPerLog2Size;

    constexpr std::uint32_t seed = 20261214;

    int log2Of (int n)
    {
        int e = 0;
        while ((1 << e) < n)
            ++e;
        return e;
    }

    // Direct DHT in double precision: H[k] = sum x[n] cas (2 pi n k / N).
    std::vector<double> directHartley (const std::vector<float>& x)
    {
        const auto n = (int) x.size();
        std::vector<double> cas ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            const double angle = signals::twoPi * j / n;
            cas[(size_t) j] = std::cos (angle) + std::sin (angle);
        }

        std::vector<double> h ((size_t) n, 0.0);
        for (int k = 0; k < n; ++k)
        {
            double sum = 0.0;
            for (int j = 0, index = 0; j < n; ++j, index = (index + k) & (n - 1))
                sum += x[(size_t) j] * cas[(size_t) index];
            h[(size_t) k] = sum;
        }
        return h;
    }

    double rmsOf (const std::vector<double>& x)
    {
        double sum = 0.0;
        for (auto v : x)
            sum += v * v;
        return std::sqrt (sum / (double) x.size());
    }

    // Largest |got[k] - want[k]| over the block, relative to the RMS of want.
    double relativePeakError (const float* got, const std::vector<double>& want)
    {
        double peak = 0.0;
        for (size_t k = 0; k < want.size(); ++k)
            peak = std::max (peak, std::abs (got[k] - want[k]));
        return peak / rmsOf (want);
    }

    // Bit reversal of i over `bits` bits, the slow obvious way.
    int bitReverse (int i, int bits)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        return r;
    }
}

TEST (HartleyTransform, MatchesDirectTransformForEverySize)
{
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);
        const auto input = signals::noise (n, seed + (std::uint32_t) n, 1.0f);
        const auto want = directHartley (input);

        auto data = input;
        transform.transformInPlace (data.data());

        EXPECT_LT (relativePeakError (data.data(), want), peakErrorPerLog2Size * log2Of (n));
    }
}

TEST (HartleyTransform, FourWideLoopsMatchScalarTwinBitForBit)
{
    // Same operations in the same order lane by lane, and neither SSE2 nor
    // the AVX2 kernels (built without FMA) fuse a multiply-add, so not even
    // rounding may differ. Misaligned blocks too; both kernels where the
    // processor has AVX2.
    for (const bool wide : { false, true })
        for (const int n : sizes)
        {
            if (wide && ! HartleyTransform (4).wide)
                continue;
            for (const int offset : { 0, 1 })
            {
                SCOPED_TRACE ("N = " + std::to_string (n) + ", offset " + std::to_string (offset) + (wide ? ", AVX2" : ", SSE2"));
                HartleyTransform transform (n);
                transform.wide = wide;
                const auto input = signals::noise (n + offset, seed ^ (std::uint32_t) n, 1.0f);

                auto got = input, want = input;
                transform.forward (got.data() + offset);
                scalarHartley::forward (transform, want.data() + offset);
                ASSERT_EQ (got, want) << "forward";

                transform.inverse (got.data() + offset);
                scalarHartley::inverse (transform, want.data() + offset);
                ASSERT_EQ (got, want) << "inverse";
            }
        }
}

TEST (HartleyTransform, ForwardPairsEachBinWithItsMirror)
{
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);
        const auto input = signals::noise (n, seed - (std::uint32_t) n, 1.0f);
        const auto h = directHartley (input);
        const double tolerance = peakErrorPerLog2Size * log2Of (n) * rmsOf (h);

        auto data = input;
        transform.forward (data.data());

        const int half = n / 2;
        EXPECT_NEAR (data[0], h[0], tolerance);
        EXPECT_NEAR (data[(size_t) half], h[(size_t) half], tolerance);
        for (int k = 1; k < half; ++k)
        {
            ASSERT_NEAR (data[(size_t) k], h[(size_t) k], tolerance) << "k = " << k;
            ASSERT_NEAR (data[(size_t) (half + k)], h[(size_t) (n - k)], tolerance) << "k = " << k;
        }
    }
}

TEST (HartleyTransform, ForwardPairIsDftBinTurnedBy45Degrees)
{
    // The voice reads (data[k], data[N/2 + k]) as (1 + i) X[k], X the DFT with e^(-2 pi i n k / N).
    constexpr int n = 64;
    const HartleyTransform transform (n);
    const auto input = signals::noise (n, seed, 1.0f);

    auto data = input;
    transform.forward (data.data());

    const double tolerance = peakErrorPerLog2Size * log2Of (n) * std::sqrt ((double) n);
    for (int k = 1; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            re += input[(size_t) j] * std::cos (signals::twoPi * j * k / n);
            im -= input[(size_t) j] * std::sin (signals::twoPi * j * k / n);
        }
        EXPECT_NEAR (data[(size_t) k], re - im, tolerance) << "k = " << k;
        EXPECT_NEAR (data[(size_t) (n / 2 + k)], re + im, tolerance) << "k = " << k;
    }
}

TEST (HartleyTransform, InverseOfForwardReturnsInputTimesSize)
{
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);
        const auto input = signals::noise (n, seed * 3 + (std::uint32_t) n, 1.0f);

        auto data = input;
        transform.forward (data.data());
        transform.inverse (data.data());

        std::vector<double> want (input.size());
        for (size_t i = 0; i < input.size(); ++i)
            want[i] = (double) n * input[i];

        EXPECT_LT (relativePeakError (data.data(), want), roundTripErrorPerLog2Size * log2Of (n));
    }
}

TEST (HartleyTransform, ForwardOfUnitImpulseGivesAllOnes)
{
    // Only sums of a single 1 with exact zeros occur, so no rounding is involved.
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);
        auto data = signals::impulse (n, 0);
        transform.forward (data.data());

        for (int k = 0; k < n; ++k)
            ASSERT_EQ (data[(size_t) k], 1.0f) << "k = " << k;
    }
}

TEST (HartleyTransform, TouchesNothingOutsideTheBlock)
{
    // Guards on both sides; the block starts one float in, so it is also misaligned.
    constexpr float guard = 1234.5f;
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);
        auto buffer = signals::noise (n + 2, seed + 7, 1.0f);
        buffer.front() = guard;
        buffer.back() = guard;
        float* block = buffer.data() + 1;

        transform.forward (block);
        transform.inverse (block);
        transform.transformInPlace (block);

        EXPECT_EQ (buffer.front(), guard);
        EXPECT_EQ (buffer.back(), guard);
    }
}

TEST (HartleyTransform, ExchangeListIsTheBitReversalPermutation)
{
    for (const int n : sizes)
    {
        SCOPED_TRACE ("N = " + std::to_string (n));
        const HartleyTransform transform (n);

        std::vector<HartleyTransform::SwapPair> want;
        for (int i = 1; i < n; ++i)
            if (const int j = bitReverse (i, log2Of (n)); i > j)
                want.push_back ({ (std::int16_t) i, (std::int16_t) j });

        ASSERT_EQ (transform.swapCount, (int) want.size());
        for (size_t p = 0; p < want.size(); ++p)
        {
            EXPECT_EQ (transform.swapPairs[p].i, want[p].i) << "pair " << p;
            EXPECT_EQ (transform.swapPairs[p].j, want[p].j) << "pair " << p;
        }
    }
}

TEST (HartleyTransform, SizeFourHasOneExchangeAndRadixFourFirstPassOnly)
{
    const HartleyTransform transform (4);
    EXPECT_EQ (transform.size, 4);
    EXPECT_EQ (transform.halfSize, 2);
    EXPECT_EQ (transform.logParity, 0);
    ASSERT_EQ (transform.swapCount, 1);
    EXPECT_EQ (transform.swapPairs[0].i, 2);
    EXPECT_EQ (transform.swapPairs[0].j, 1);

    // H of (x0, x1, x2, x3) by hand: cas is (1, 1, 1, 1), (1, 1, -1, -1),
    // (1, -1, 1, -1), (1, -1, -1, 1) for k = 0 .. 3; small integers sum exactly.
    float data[] = { 1.0f, 2.0f, 4.0f, 8.0f };
    transform.transformInPlace (data);
    EXPECT_EQ (data[0], 15.0f);
    EXPECT_EQ (data[1], -9.0f);
    EXPECT_EQ (data[2], -5.0f);
    EXPECT_EQ (data[3], 3.0f);
}

TEST (HartleyTransform, TransformsAllocateNothing)
{
    const HartleyTransform transform (2048);
    auto data = signals::noise (2048, seed, 1.0f);

    AllocationCounter::Scope scope;
    transform.forward (data.data());
    transform.inverse (data.data());
    EXPECT_EQ (scope.allocations(), 0u);
}

TEST (HartleyTransform, InitAgainRebuildsForTheNewSize)
{
    HartleyTransform transform (2048);
    transform.init (16);
    EXPECT_EQ (transform.size, 16);
    EXPECT_EQ (transform.logParity, 0);

    const auto input = signals::noise (16, seed, 1.0f);
    auto data = input;
    transform.transformInPlace (data.data());
    EXPECT_LT (relativePeakError (data.data(), directHartley (input)), peakErrorPerLog2Size * log2Of (16));
}
