// EnvelopeSmoother's AVX2 kernel: the code below is built for AVX2 (without
// FMA, so it rounds as the SSE2 kernel does) and runs only where the
// processor has it (EnvelopeSmoother::hasAvx2). Everything it includes is
// included before the switch, so no shared inline code is built for AVX2.

#include "shifter/EnvelopeSmoother.h"

#include "shifter/Avx2Target.h"

#include <immintrin.h>

TARVENDALE_AVX2_BEGIN

#include "shifter/EnvelopePasses.h"

namespace
{
    // Eight lanes in one AVX register.
    struct Avx2Lanes
    {
        __m256 v;

        static Avx2Lanes load (const float* p) { return { _mm256_load_ps (p) }; }
        static Avx2Lanes broadcast (float x) { return { _mm256_set1_ps (x) }; }
        static Avx2Lanes add (Avx2Lanes a, Avx2Lanes b) { return { _mm256_add_ps (a.v, b.v) }; }
        static Avx2Lanes mul (Avx2Lanes a, Avx2Lanes b) { return { _mm256_mul_ps (a.v, b.v) }; }
        static Avx2Lanes max (Avx2Lanes a, Avx2Lanes b) { return { _mm256_max_ps (a.v, b.v) }; }

        void store (float* p) const { _mm256_store_ps (p, v); }
    };
}

void smoothInterleavedAvx2 (const EnvelopeSmoother::Layout& layout, float* const* values, int channels)
{
    envelopePasses::smoothChannels<Avx2Lanes> (layout, values, channels);
}

TARVENDALE_AVX2_END
