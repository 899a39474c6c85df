// SincTable's AVX2 kernel: the code below is built for AVX2 and FMA and runs
// only where the processor has both (SincTable::hasAvx2). Eight taps a step
// with fused multiply-adds: its sums round differently from the SSE2 kernel's,
// within a few float roundings of the read.

#include "shifter/SincTable.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace
{
    // The four lanes' sums of a, b, c and d, in that order.
    __m128 sumFour (__m256 a, __m256 b, __m256 c, __m256 d)
    {
        const __m256 pairs = _mm256_hadd_ps (_mm256_hadd_ps (a, b), _mm256_hadd_ps (c, d));
        return _mm_add_ps (_mm256_castps256_ps128 (pairs), _mm256_extractf128_ps (pairs, 1));
    }

    // Four signals read at one place (frame sample from + halfTaps - 1 + t)
    // with the taps of `blocks` eights from the middle of each row on (the
    // others are 0): one read of each signal, in that order.
    template <int blocks>
    [[gnu::always_inline]] inline __m128 readOne (const float* table, const float* const* signals, int from, float t)
    {
        constexpr int taps = SincTable::taps;
        constexpr int first = (taps - 8 * blocks) / 2;

        // the taps between the two nearest tabled fractions
        const float position = t * (float) SincTable::phases;
        const int p = (int) position;
        const __m256 u = _mm256_set1_ps (position - (float) p);
        const float* a = table + p * SincTable::rowLength + first;
        __m256 h[blocks];
        for (int j = 0; j < blocks; ++j)
            h[j] = _mm256_fmadd_ps (_mm256_loadu_ps (a + taps + 8 * j), u, _mm256_loadu_ps (a + 8 * j));

        __m256 sums[4];
        for (int s = 0; s < 4; ++s)
        {
            const float* x = signals[s] + from + first;
            __m256 sum = _mm256_mul_ps (h[0], _mm256_loadu_ps (x));
            for (int j = 1; j < blocks; ++j)
                sum = _mm256_fmadd_ps (h[j], _mm256_loadu_ps (x + 8 * j), sum);
            sums[s] = sum;
        }
        return sumFour (sums[0], sums[1], sums[2], sums[3]);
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
        for (int c = 0; c < count; ++c)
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

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
