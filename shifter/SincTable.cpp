#include "shifter/SincTable.h"
#include "shifter/VoiceMath.h"

#include <cmath>
#include <emmintrin.h>
#include <initializer_list>

namespace
{
    // Kaiser window shapes: about 80 dB of stop band for 32 taps, with the
    // pass band flat to about 0.42 of the sample rate; about 100 dB for 24,
    // flat to about 0.36; about 96 dB for 16, flat to about 0.3.
    struct Shape
    {
        int halfTaps;
        double beta;
    };

    Shape shapeOf (SincTable::Width width)
    {
        switch (width)
        {
            case SincTable::Width::narrow:
                return { 12, 10.5 };
            case SincTable::Width::narrowest:
                return { 8, 10.0 };
            case SincTable::Width::full:
                break;
        }
        return { SincTable::halfTaps, 8.0 };
    }
}

//==============================================================================
// Set-up (may allocate)

SincTable::SincTable (Width w)
    : table ((phases + 1) * rowLength),
      width (w)
{
    const Shape shape = shapeOf (width);
    for (int p = 0; p <= phases; ++p)
    {
        const double t = (double) p / phases;
        float* row = table + p * rowLength;
        for (int j = 0; j < taps; ++j)
        {
            // tap j weighs sample i + m, m = j - 15, at distance x = t - m
            // (outside the window's reach, 0)
            const double x = t - (double) (j - (halfTaps - 1));
            row[j] = (float) voiceMath::kaiserSinc (x, (double) shape.halfTaps, shape.beta);
        }
    }

    // At whole fractions the sinc is 1 at its own sample and 0 at the others:
    // exactly so, not within the rounding of sin (pi m).
    for (int p : { 0, phases })
        for (int j = 0; j < taps; ++j)
            table[p * rowLength + j] = j == halfTaps - 1 + p / phases ? 1.0f : 0.0f;

    // Each row's steps to the next, as the reads would take them (float
    // differences): a read then needs one multiply-add a tap.
    for (int p = 0; p <= phases; ++p)
    {
        float* row = table + p * rowLength;
        for (int j = 0; j < taps; ++j)
            row[taps + j] = p < phases ? row[rowLength + j] - row[j] : 0.0f;
    }

    useKernel (Kernel::avx2);
}

void SincTable::useKernel (Kernel kernel)
{
    current = kernel == Kernel::avx2 && hasAvx2() ? Kernel::avx2 : Kernel::sse2;
}

bool SincTable::hasAvx2()
{
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}

const SincTable& SincTable::shared (Width width)
{
    static const SincTable full (Width::full);
    static const SincTable narrow (Width::narrow);
    static const SincTable narrowest (Width::narrowest);
    return width == Width::narrowest ? narrowest : width == Width::narrow ? narrow
                                                                          : full;
}

//==============================================================================
// Audio thread

void SincTable::tapsAt (float t, float* out) const
{
    const float position = t * (float) phases;
    const int p = (int) position;
    const __m128 u = _mm_set1_ps (position - (float) p);
    const float* a = table + p * rowLength;
    const float* step = a + taps;
    for (int j = 0; j < taps; j += 4)
        _mm_store_ps (out + j, _mm_add_ps (_mm_load_ps (a + j), _mm_mul_ps (_mm_load_ps (step + j), u)));
}

float SincTable::apply (const float* tapValues, const float* from)
{
    return _mm_cvtss_f32 (applyFour (tapValues, from, from, from, from));
}

__m128 SincTable::applyFour (const float* tapValues, const float* a, const float* b, const float* c, const float* d)
{
    __m128 sa = _mm_setzero_ps(), sb = _mm_setzero_ps(), sc = _mm_setzero_ps(), sd = _mm_setzero_ps();
    for (int j = 0; j < taps; j += 4)
    {
        const __m128 h = _mm_load_ps (tapValues + j);
        sa = _mm_add_ps (sa, _mm_mul_ps (h, _mm_loadu_ps (a + j)));
        sb = _mm_add_ps (sb, _mm_mul_ps (h, _mm_loadu_ps (b + j)));
        sc = _mm_add_ps (sc, _mm_mul_ps (h, _mm_loadu_ps (c + j)));
        sd = _mm_add_ps (sd, _mm_mul_ps (h, _mm_loadu_ps (d + j)));
    }
    _MM_TRANSPOSE4_PS (sa, sb, sc, sd);
    return _mm_add_ps (_mm_add_ps (sa, sb), _mm_add_ps (sc, sd));
}

void SincTable::readFour (const float* const* signals, const int* from, const float* t, float* out) const
{
    if (current == Kernel::avx2)
    {
        if (width == Width::narrowest)
            narrowestSincReadFourAvx2 (table, signals, from, t, out);
        else if (width == Width::narrow)
            narrowSincReadFourAvx2 (table, signals, from, t, out);
        else
            sincReadFourAvx2 (table, signals, from, t, out);
        return;
    }

    alignas (16) float read[4][4];
    for (int k = 0; k < 4; ++k)
    {
        alignas (16) float tapValues[taps];
        tapsAt (t[k], tapValues);
        _mm_store_ps (read[k], applyFour (tapValues, signals[0] + from[k], signals[1] + from[k], signals[2] + from[k], signals[3] + from[k]));
    }
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k)
            out[4 * s + k] = read[k][s];
}

void SincTable::readSpan (const float* const* signals, const int* from, int offset, const float* t, int count, float* out) const
{
    if (current == Kernel::avx2)
    {
        sincReadSpanAvx2 (width, table, signals, from, offset, t, count, out);
        return;
    }

    for (int c = 0; c < count; ++c)
    {
        alignas (16) float tapValues[taps];
        tapsAt (t[c], tapValues);
        const int at = from[c] + offset;
        _mm_storeu_ps (out + 4 * c, applyFour (tapValues, signals[0] + at, signals[1] + at, signals[2] + at, signals[3] + at));
    }
}

void SincTable::readStretched (const float* const* rings, int ringCount, int ringMask, int from, float start, float step, const float* window, int count,
                               float* const* out) const
{
    if (current == Kernel::avx2)
    {
        sincReadStretchedAvx2 (width, table, rings, ringCount, ringMask, from, start, step, window, count, out);
        return;
    }
    for (int r = 0; r < ringCount; ++r)
        readRingStretched (rings[r], ringMask, from, start, step, window, count, out[r]);
}

void SincTable::readRingStretched (const float* ring, int ringMask, int from, float start, float step, const float* window, int count, float* out) const
{

    // One value's products of taps and samples, summed four ways; taps that
    // reach past the ring's end read round from its start.
    constexpr int before = halfTaps - 1; // taps before the sample read from
    const auto products = [&] (int j) // [audio]
    {
        const float g = start + (float) j * step;
        const int i = (int) g;
        alignas (16) float k[taps];
        tapsAt (g - (float) i, k);
        alignas (16) float ringSamples[taps];
        const float* at = ringRun (ring, ringMask, (from + i - before) & ringMask, ringSamples);
        __m128 sum = _mm_setzero_ps();
        for (int o = 0; o < taps; o += 4)
            sum = _mm_add_ps (sum, _mm_mul_ps (_mm_load_ps (k + o), _mm_loadu_ps (at + o)));
        return sum;
    };

    // Four values at a time: their products transposed and summed.
    for (int j = 0; j < count; j += 4)
    {
        __m128 p0 = products (j), p1 = products (j + 1), p2 = products (j + 2), p3 = products (j + 3);
        _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
        const __m128 sum = _mm_add_ps (_mm_add_ps (p0, p1), _mm_add_ps (p2, p3));
        _mm_storeu_ps (out + j, _mm_mul_ps (sum, _mm_loadu_ps (window + j)));
    }
}
