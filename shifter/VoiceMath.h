#pragma once

// Small maths and SSE2 helpers shared by ShifterVoice's lifecycle, analysis and
// synthesis files. Everything here is inline and runs on any thread.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace voiceMath
{
    // Added under square roots and divisions so silence never divides by zero;
    // every magnitude is therefore at least sqrt (1e-10) = 1e-5.
    constexpr float epsilon = 1e-10f;

    constexpr float piFloat = 3.1415927f; // pi rounded to single precision
    constexpr double piDouble = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;

    // An angle reduced to -pi .. pi.
    inline double wrapped (double angle)
    {
        return angle - twoPi * std::nearbyint (angle * (1.0 / twoPi));
    }

    // The modified Bessel function of the first kind, order 0, by its series.
    inline double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        const double quarterSquare = 0.25 * x * x;
        for (int k = 1; k < 50 && term > 1e-17 * sum; ++k)
        {
            term *= quarterSquare / ((double) k * (double) k);
            sum += term;
        }
        return sum;
    }

    // The weight of a sample at distance x from the point read between
    // samples: sin (pi x) / (pi x) under a Kaiser window of shape `beta`
    // reaching zero at +-halfWidth.
    inline double kaiserSinc (double x, double halfWidth, double beta)
    {
        const double u = x / halfWidth;
        if (! (std::abs (u) <= 1.0))
            return 0.0;
        const double window = besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta);
        return x == 0.0 ? window : window * std::sin (piDouble * x) / (piDouble * x);
    }

    // The sine window's response to a partial x bins from a bin, relative to
    // its response on the bin's centre (pi/4 halfway between two bins).
    inline double sineWindowResponse (double x) // [audio]
    {
        const double d = 1.0 - 4.0 * x * x;
        if (std::abs (d) < 1e-6)
            return 0.25 * piDouble;
        return std::cos (piDouble * x) / d;
    }

    // The share of a partial's analysed value at its peak that the sine
    // window puts in a bin, the partial lying peakOffset bins from the peak
    // and binOffset from the bin (a whole number of bins apart). The bins'
    // phases being taken less pi k, their values alternate in sign along the
    // spectrum, which undoes the sign cos (pi x) changes with each bin: the
    // share is then (1 - 4 p^2) / (1 - 4 b^2), save where either vanishes.
    inline double windowShare (double peakOffset, double binOffset) // [audio]
    {
        constexpr double nearHalfway = 1e-3;
        const double atPeak = 1.0 - 4.0 * peakOffset * peakOffset;
        const double atBin = 1.0 - 4.0 * binOffset * binOffset;
        if (std::abs (atPeak) > nearHalfway && std::abs (atBin) > nearHalfway)
            return atPeak / atBin;
        const bool odd = (std::lround (binOffset - peakOffset) & 1) != 0;
        const double share = sineWindowResponse (binOffset) / sineWindowResponse (peakOffset);
        return odd ? -share : share;
    }

    // The rate (radians per sample) of a partial whose phase turned by `turn`
    // over `span` samples, the turn known only modulo 2 pi: the rate nearest to
    // `binRate`, the rate of the bin that holds it.
    inline double rateNearBin (double turn, double binRate, double span)
    {
        const double centre = binRate * span;
        return (centre + wrapped (turn - centre)) / span;
    }

    // Cuts bins 0 .. bins - 1 of the magnitudes m into the regions of their
    // peaks and calls region (from, to, peak) for each, bins from .. to - 1
    // belonging to `peak`, in increasing order. A peak rises above the bin
    // below and does not fall to the bin above (the first bin of a plateau
    // counts); the bins between two peaks are split at the lowest. With
    // `until`, it stops once the regions given cover bins 0 .. until - 1:
    // those regions are the same as over the whole spectrum.
    template <typename Region>
    void forEachPeakRegion (const float* m, int bins, Region&& region, int until = -1)
    {
        if (until < 0)
            until = bins;
        int lastPeak = -1;
        const auto atPeak = [&] (int k)
        {
            if (lastPeak < 0)
                region (0, k + 1, k);
            else
            {
                // the first of the lowest bins after the last peak, up to this one
                int lowest = lastPeak + 1;
                float lowestLevel = m[lowest];
                for (int j = lowest + 1; j <= k; ++j)
                    if (m[j] < lowestLevel)
                    {
                        lowest = j;
                        lowestLevel = m[j];
                    }
                region (lastPeak + 1, lowest + 1, lastPeak);
                region (lowest + 1, k + 1, k);
            }
            lastPeak = k;
        };
        const auto isPeak = [m, bins] (int k)
        {
            const bool rising = k == 0 || m[k] > m[k - 1];
            const bool notFalling = k == bins - 1 || m[k] >= m[k + 1];
            return rising && notFalling;
        };

        // The peaks four bins at a time between the ends, which have only one
        // neighbour each.
        // (a peak's regions reach it: past `until`, the bins wanted are given)
        int k = 0;
        for (; k < bins && k < 4; ++k)
            if (isPeak (k))
            {
                atPeak (k);
                if (k + 1 >= until)
                    return;
            }
        for (; k + 5 <= bins; k += 4)
        {
            const __m128 x = _mm_loadu_ps (m + k);
            const __m128 peaks = _mm_and_ps (_mm_cmpgt_ps (x, _mm_loadu_ps (m + k - 1)), _mm_cmpge_ps (x, _mm_loadu_ps (m + k + 1)));
            for (int bits = _mm_movemask_ps (peaks); bits != 0; bits &= bits - 1)
                atPeak (k + __builtin_ctz ((unsigned) bits));
            if (lastPeak + 1 >= until)
                return;
        }
        for (; k < bins; ++k)
            if (isPeak (k))
            {
                atPeak (k);
                if (k + 1 >= until)
                    return;
            }
        if (lastPeak >= 0)
            region (lastPeak + 1, bins, lastPeak);
    }

    inline __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear)
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
    }

    // Newton step for 1 / d: y' = y (2 - d y), about single-precision accurate.
    inline __m128 refinedReciprocal (__m128 d)
    {
        const __m128 y = _mm_rcp_ps (d);
        return _mm_mul_ps (y, _mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (d, y)));
    }

    // Newton step for 1 / sqrt (s): y' = 0.5 y (3 - s y^2), about
    // single-precision accurate.
    inline __m128 refinedReciprocalRoot (__m128 s)
    {
        const __m128 y = _mm_rsqrt_ps (s);
        return _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), y), _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (_mm_mul_ps (s, y), y)));
    }

    // The samples at and after each of four positions of `source`:
    // first = source[at[l]], second = source[at[l] + 1], lane by lane. Each
    // pair comes in one 64-bit load.
    inline void loadPairs (const float* source, const std::int32_t* at, __m128& first, __m128& second)
    {
        const auto pair = [source] (std::int32_t i)
        { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source + i))); };
        const __m128 lower = _mm_movelh_ps (pair (at[0]), pair (at[1]));
        const __m128 upper = _mm_movelh_ps (pair (at[2]), pair (at[3]));
        first = _mm_shuffle_ps (lower, upper, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm_shuffle_ps (lower, upper, _MM_SHUFFLE (3, 1, 3, 1));
    }

    // Four consecutive bytes widened to four 32-bit lanes.
    inline __m128i widenBytes (const std::uint8_t* bytes)
    {
        std::int32_t packed;
        std::memcpy (&packed, bytes, sizeof (packed));
        const __m128i zero = _mm_setzero_si128();
        const __m128i wide = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (packed), zero);
        return _mm_unpacklo_epi16 (wide, zero);
    }

    // All-ones lanes where (flags[k] & bits) != 0, for four consecutive bins.
    inline __m128i flagLanes (const std::uint8_t* flags, std::uint8_t bits)
    {
        const __m128i hit = _mm_and_si128 (widenBytes (flags), _mm_set1_epi32 (bits));
        return _mm_cmpgt_epi32 (hit, _mm_setzero_si128());
    }

    inline __m128 flagMask (const std::uint8_t* flags, std::uint8_t bits)
    {
        return _mm_castsi128_ps (flagLanes (flags, bits));
    }

    // All-ones lanes where bytes[k] == value, for four consecutive bins.
    inline __m128 laneEquals (const std::uint8_t* bytes, std::uint8_t value)
    {
        return _mm_castsi128_ps (_mm_cmpeq_epi32 (widenBytes (bytes), _mm_set1_epi32 (value)));
    }
}
