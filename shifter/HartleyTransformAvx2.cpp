// HartleyTransform's AVX2 kernels: the code below is built for AVX2 (without
// FMA, so it rounds as the SSE2 kernels do) and runs only where the processor
// has it (HartleyTransform::wide). Everything it includes is included before
// the switch, so no shared inline code is built for AVX2.

#include "shifter/HartleyTransform.h"

#include "shifter/Avx2Target.h"

#include <immintrin.h>

TARVENDALE_AVX2_BEGIN

#include "shifter/HartleyKernels.h"

using namespace hartleyKernels;

namespace
{
    constexpr int maxBlockLength = 512;

    // Eight floats, one from each of eight blocks, with the arithmetic of a float.
    struct Vec8
    {
        static constexpr int lanes = 8;
        __m256 v;

        Vec8() = default;
        Vec8 (__m256 x) : v (x) {}
        explicit Vec8 (float x) : v (_mm256_set1_ps (x)) {}

        static Vec8 load (const float* p) { return _mm256_loadu_ps (p); }
        void store (float* p) const { _mm256_storeu_ps (p, v); }
        Vec8 reversed() const { return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)); }
    };

    inline Vec8 operator+ (Vec8 a, Vec8 b) { return _mm256_add_ps (a.v, b.v); }
    inline Vec8 operator- (Vec8 a, Vec8 b) { return _mm256_sub_ps (a.v, b.v); }
    inline Vec8 operator* (Vec8 a, Vec8 b) { return _mm256_mul_ps (a.v, b.v); }

    // Rows r[0..7] become columns: r[j] lane b takes what r[b] held in lane j.
    inline void transpose8 (__m256* r) // [audio]
    {
        const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
        const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

}

void hartleyEightBlocksAvx2 (float* p, int blockLength, int parity, const float* twiddles, float sqrtTwo)
{
    // 8 x 8 tiles transposed in, so lane b holds block b, and back out.
    Vec8 w[maxBlockLength];
    __m256 r[8];
    for (int t = 0; t < blockLength; t += 8)
    {
        for (int b = 0; b < 8; ++b)
            r[b] = _mm256_loadu_ps (p + b * blockLength + t);
        transpose8 (r);
        for (int j = 0; j < 8; ++j)
            w[t + j] = r[j];
    }

    transformBlock (w, blockLength, parity, twiddles, sqrtTwo);

    for (int t = 0; t < blockLength; t += 8)
    {
        for (int j = 0; j < 8; ++j)
            r[j] = w[t + j].v;
        transpose8 (r);
        for (int b = 0; b < 8; ++b)
            _mm256_storeu_ps (p + b * blockLength + t, r[b]);
    }
}

void hartleyStageAvx2 (float* data, int size, int quarter, const float* stageTwiddles, const float* wideStageTwiddles, float sqrtTwo)
{
    const int k1 = quarter;
    const int kx = k1 >> 1;
    const int groupLength = 4 * k1;

    // Indices 0 and kx, and the first (kx - 1) mod 8 general indices, one at a
    // time; the rest eight at a time, each twiddle load shared by every group.
    const int firstVectorIndex = firstWideIndex (kx);

    for (int g = 0; g < size; g += groupLength)
    {
        endButterflies (data + g, k1, sqrtTwo);
        for (int i = 1; i < firstVectorIndex; ++i)
            butterfly (data + g, k1, i, stageTwiddles + (i - 1) * floatsPerEntry);
    }

    // each run's entries: six columns of eight in the wide table
    const float* columns = wideStageTwiddles;
    for (int i = firstVectorIndex; i < kx; i += wideLanes, columns += wideLanes * floatsPerEntry)
    {
        Vec8 t[floatsPerEntry];
        for (int c = 0; c < floatsPerEntry; ++c)
            t[c] = Vec8::load (columns + c * wideLanes);
        for (int g = 0; g < size; g += groupLength)
            butterflyRun (data + g, k1, i, t);
    }
}

TARVENDALE_AVX2_END
