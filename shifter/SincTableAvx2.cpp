// SincTable's AVX2 kernel: the code below is built for AVX2 and FMA and runs
// only where the processor has both (SincTable::hasAvx2). Eight taps a step
// with fused multiply-adds: its sums round differently from the SSE2 kernel's,
// within a few float roundings of the read.

#include "shifter/SincTable.h"

#include <immintrin.h>
#include <type_traits>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace
{
    // The sums of a, b, c and d's low four lanes, then of their high four.
    __m256 halfSumsOf (__m256 a, __m256 b, __m256 c, __m256 d)
    {
        return _mm256_hadd_ps (_mm256_hadd_ps (a, b), _mm256_hadd_ps (c, d));
    }

    // halfSumsOf's two halves added: the sums of all eight lanes.
    __m128 addHalves (__m256 halves)
    {
        return _mm_add_ps (_mm256_castps256_ps128 (halves), _mm256_extractf128_ps (halves, 1));
    }

    // The sums of all eight lanes of a, b, c and d, in that order.
    __m128 sumFour (__m256 a, __m256 b, __m256 c, __m256 d)
    {
        return addHalves (halfSumsOf (a, b, c, d));
    }

    // The first of the `blocks` eights of taps from the middle of each row on
    // (the others are 0).
    template <int blocks>
    constexpr int firstTap = (SincTable::taps - 8 * blocks) / 2;

    // The taps between the two nearest tabled fractions, p and p + 1, at u
    // of the way.
    template <int blocks>
    [[gnu::always_inline]] inline void tapsBetween (const float* table, int p, __m256 u, __m256* h)
    {
        const float* a = table + p * SincTable::rowLength + firstTap<blocks>;
        for (int j = 0; j < blocks; ++j)
            h[j] = _mm256_fmadd_ps (_mm256_loadu_ps (a + SincTable::taps + 8 * j), u, _mm256_loadu_ps (a + 8 * j));
    }

    // The taps applied to samples signal[0 .. taps - 1]: eight sums.
    template <int blocks>
    [[gnu::always_inline]] inline __m256 applied (const __m256* h, const float* signal)
    {
        const float* x = signal + firstTap<blocks>;
        __m256 sum = _mm256_mul_ps (h[0], _mm256_loadu_ps (x));
        for (int j = 1; j < blocks; ++j)
            sum = _mm256_fmadd_ps (h[j], _mm256_loadu_ps (x + 8 * j), sum);
        return sum;
    }

    // The taps for frame sample from + halfTaps - 1 + t (0 <= t < 1).
    template <int blocks>
    [[gnu::always_inline]] inline void tapsAt (const float* table, float t, __m256* h)
    {
        const float position = t * (float) SincTable::phases;
        const int p = (int) position;
        tapsBetween<blocks> (table, p, _mm256_set1_ps (position - (float) p), h);
    }

    // Four signals read at one place under taps h, before the two halves are
    // added: each signal's sum of its low four lanes' products, in that
    // order, then of its high four.
    template <int blocks>
    [[gnu::always_inline]] inline __m256 halfSums (const __m256* h, const float* const* signals, int from)
    {
        return halfSumsOf (applied<blocks> (h, signals[0] + from), applied<blocks> (h, signals[1] + from), applied<blocks> (h, signals[2] + from),
                           applied<blocks> (h, signals[3] + from));
    }

    // Four signals read at one place (frame sample from + halfTaps - 1 + t):
    // one read of each signal, in that order.
    template <int blocks>
    [[gnu::always_inline]] inline __m128 readOne (const float* table, const float* const* signals, int from, float t)
    {
        __m256 h[blocks];
        tapsAt<blocks> (table, t, h);
        return addHalves (halfSums<blocks> (h, signals, from));
    }

    template <int blocks>
    void readFour (const float* table, const float* const* signals, const int* from, const float* t, float* out)
    {
        __m128 read[4];
        for (int k = 0; k < 4; ++k)
            read[k] = readOne<blocks> (table, signals, from[k], t[k]);

        // from one read's four signals to each signal's four reads
        _MM_TRANSPOSE4_PS (read[0], read[1], read[2], read[3]);
        for (int s = 0; s < 4; ++s)
            _mm_storeu_ps (out + 4 * s, read[s]);
    }

    template <int blocks>
    void readSpan (const float* table, const float* const* signals, const int* from, int offset, const float* t, int count, float* out)
    {
        // Two places at a time, both sets of taps first, and their halves
        // added in one go (as readOne adds them, the same bits):
        // [a low + a high | b low + b high].
        int c = 0;
        for (; c + 2 <= count; c += 2)
        {
            __m256 ha[blocks], hb[blocks];
            tapsAt<blocks> (table, t[c], ha);
            tapsAt<blocks> (table, t[c + 1], hb);
            const __m256 a = halfSums<blocks> (ha, signals, from[c] + offset);
            const __m256 b = halfSums<blocks> (hb, signals, from[c + 1] + offset);
            _mm256_storeu_ps (out + 4 * c, _mm256_add_ps (_mm256_blend_ps (a, b, 0xf0), _mm256_permute2f128_ps (a, b, 0x21)));
        }
        if (c < count)
            _mm_storeu_ps (out + 4 * c, readOne<blocks> (table, signals, from[c] + offset, t[c]));
    }
}

void sincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out)
{
    readFour<SincTable::taps / 8> (table, signals, from, t, out);
}

void narrowSincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out)
{
    readFour<3> (table, signals, from, t, out);
}

void narrowestSincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out)
{
    readFour<2> (table, signals, from, t, out);
}

void sincReadSpanAvx2 (SincTable::Width width, const float* table, const float* const* signals, const int* from, int offset, const float* t, int count, float* out)
{
    if (width == SincTable::Width::narrowest)
        readSpan<2> (table, signals, from, offset, t, count, out);
    else if (width == SincTable::Width::narrow)
        readSpan<3> (table, signals, from, offset, t, count, out);
    else
        readSpan<SincTable::taps / 8> (table, signals, from, offset, t, count, out);
}

namespace
{
    template <int blocks, int ringCount>
    void readStretched (const float* table, const float* const* rings, int ringMask, int from, float start, float step, const float* window, int count, float* const* out)
    {
        // Four values at a time, each ring's samples under the same taps (read
        // round from the ring's start where they reach past its end).
        constexpr int before = SincTable::halfTaps - 1;
        for (int j = 0; j < count; j += 4)
        {
            __m256 sums[ringCount][4];
            for (int k = 0; k < 4; ++k)
            {
                // (as the sse2 kernel rounds it: a fused multiply-add would not)
                const float g = _mm_cvtss_f32 (_mm_add_ss (_mm_set_ss (start), _mm_mul_ss (_mm_set_ss ((float) (j + k)), _mm_set_ss (step))));
                const int i = (int) g;
                const float position = (g - (float) i) * (float) SincTable::phases;
                const int p = (int) position;
                __m256 h[blocks];
                tapsBetween<blocks> (table, p, _mm256_set1_ps (position - (float) p), h);
                const int first = (from + i - before) & ringMask;
                for (int r = 0; r < ringCount; ++r)
                {
                    alignas (32) float ringSamples[SincTable::taps];
                    sums[r][k] = applied<blocks> (h, SincTable::ringRun (rings[r], ringMask, first, ringSamples));
                }
            }
            const __m128 w = _mm_loadu_ps (window + j);
            for (int r = 0; r < ringCount; ++r)
                _mm_storeu_ps (out[r] + j, _mm_mul_ps (sumFour (sums[r][0], sums[r][1], sums[r][2], sums[r][3]), w));
        }
    }
}

void sincReadStretchedAvx2 (SincTable::Width width, const float* table, const float* const* rings, int ringCount, int ringMask, int from, float start, float step,
                            const float* window, int count, float* const* out)
{
    // (a count of rings and of taps known to the compiler: the sums stay in registers)
    static_assert (SincTable::maxRings == 2, "one kernel for each count of rings");
    const auto read = [&] (auto blocks) // [audio]
    {
        if (ringCount > 1)
            readStretched<decltype (blocks)::value, 2> (table, rings, ringMask, from, start, step, window, count, out);
        else
            readStretched<decltype (blocks)::value, 1> (table, rings, ringMask, from, start, step, window, count, out);
    };
    switch (width)
    {
        case SincTable::Width::narrow:
            return read (std::integral_constant<int, 3>());
        case SincTable::Width::narrowest:
            return read (std::integral_constant<int, 2>());
        case SincTable::Width::full:
            break;
    }
    read (std::integral_constant<int, SincTable::taps / 8>());
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
