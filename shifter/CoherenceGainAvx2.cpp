// CoherenceGain's AVX2 kernel: the code below is built for AVX2 (without FMA,
// so it rounds as the SSE2 kernel does) and runs only where the processor has
// it (CoherenceGain::hasAvx2). Eight bins a step, and a last group of four in
// one SSE register. Everything it includes is included before the switch, so
// no shared inline code is built for AVX2.

#include "shifter/CoherenceGain.h"

#include "shifter/Avx2Target.h"

#include <emmintrin.h>
#include <immintrin.h>

TARVENDALE_AVX2_BEGIN

#include "shifter/CoherenceGainPasses.h"

namespace
{
    // Eight lanes in one AVX register; compares give all-ones lanes, as SSE2's.
    struct OctaLanes
    {
        static constexpr int width = 8;
        __m256 v;

        static OctaLanes load (const float* p) { return { _mm256_loadu_ps (p) }; }
        static OctaLanes broadcast (float x) { return { _mm256_set1_ps (x) }; }
        static OctaLanes add (OctaLanes a, OctaLanes b) { return { _mm256_add_ps (a.v, b.v) }; }
        static OctaLanes sub (OctaLanes a, OctaLanes b) { return { _mm256_sub_ps (a.v, b.v) }; }
        static OctaLanes mul (OctaLanes a, OctaLanes b) { return { _mm256_mul_ps (a.v, b.v) }; }
        static OctaLanes min (OctaLanes a, OctaLanes b) { return { _mm256_min_ps (a.v, b.v) }; }
        static OctaLanes max (OctaLanes a, OctaLanes b) { return { _mm256_max_ps (a.v, b.v) }; }
        static OctaLanes greater (OctaLanes a, OctaLanes b) { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OS) }; }
        static OctaLanes masked (OctaLanes mask, OctaLanes a) { return { _mm256_and_ps (mask.v, a.v) }; }
        static OctaLanes select (OctaLanes mask, OctaLanes a, OctaLanes b)
        {
            return { _mm256_or_ps (_mm256_and_ps (mask.v, a.v), _mm256_andnot_ps (mask.v, b.v)) };
        }
        static OctaLanes reciprocal (OctaLanes a) { return { _mm256_rcp_ps (a.v) }; }
        static OctaLanes reciprocalRoot (OctaLanes a) { return { _mm256_rsqrt_ps (a.v) }; }
        static bool any (OctaLanes mask) { return _mm256_movemask_ps (mask.v) != 0; }

        void store (float* p) const { _mm256_storeu_ps (p, v); }
    };

    // Eight bins a step up to the last whole eight, then four.
    template <typename Pass>
    void inEightsThenFours (int from, int to, Pass&& pass) // [audio]
    {
        const int eights = from + ((to - from) & ~7);
        if (eights > from)
            pass (OctaLanes {}, from, eights);
        if (eights < to)
            pass (coherencePasses::QuadLanes {}, eights, to);
    }
}

void coherenceMeasureAvx2 (const CoherenceGain::Passes& passes, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to)
{
    inEightsThenFours (from, to, [&] (auto lanes, int begin, int end) // [audio]
                       { coherencePasses::measure<decltype (lanes)> (passes, running, advance, magnitude, firstChannel, begin, end); });
}

void coherenceEndFrameAvx2 (const CoherenceGain::Passes& passes, const float* bandMask, int from, int to)
{
    inEightsThenFours (from, to, [&] (auto lanes, int begin, int end) // [audio]
                       { coherencePasses::endFrame<decltype (lanes)> (passes, bandMask, begin, end); });
}

TARVENDALE_AVX2_END
