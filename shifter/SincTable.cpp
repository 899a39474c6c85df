#include "shifter/SincTable.h"
#include "shifter/VoiceMath.h"

#include <cmath>
#include <emmintrin.h>
#include <initializer_list>

namespace
{
    // Kaiser window shape: about 80 dB of stop band for 32 taps, with the
    // pass band flat to about 0.42 of the sample rate.
    constexpr double kaiserBeta = 8.0;

    // The modified Bessel function I0, by its series.
    double besselI0 (double x)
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
}

//==============================================================================
// Set-up (may allocate)

SincTable::SincTable()
    : table ((phases + 1) * taps)
{
    const double pi = voiceMath::piDouble;
    const double windowScale = 1.0 / besselI0 (kaiserBeta);
    for (int p = 0; p <= phases; ++p)
    {
        const double t = (double) p / phases;
        float* row = table + p * taps;
        for (int j = 0; j < taps; ++j)
        {
            // tap j weighs sample i + m, m = j - 15, at distance x = t - m
            const double x = t - (double) (j - (halfTaps - 1));
            const double r = x / (double) halfTaps;
            const double window = std::abs (r) < 1.0 ? besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) * windowScale : 0.0;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            row[j] = (float) (sinc * window);
        }
    }

    // At whole fractions the sinc is 1 at its own sample and 0 at the others:
    // exactly so, not within the rounding of sin (pi m).
    for (int p : { 0, phases })
        for (int j = 0; j < taps; ++j)
            table[p * taps + j] = j == halfTaps - 1 + p / phases ? 1.0f : 0.0f;
}

const SincTable& SincTable::shared()
{
    static const SincTable table;
    return table;
}

//==============================================================================
// Audio thread

void SincTable::tapsAt (float t, float* out) const
{
    const float position = t * (float) phases;
    const int p = (int) position;
    const __m128 u = _mm_set1_ps (position - (float) p);
    const float* a = table + p * taps;
    const float* b = a + taps;
    for (int j = 0; j < taps; j += 4)
    {
        const __m128 x = _mm_load_ps (a + j);
        _mm_store_ps (out + j, _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (b + j), x), u)));
    }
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
