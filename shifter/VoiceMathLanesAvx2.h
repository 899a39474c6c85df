/*
 * The same static interface as QuadLanes over one __m256, so a pass written for V can run eight
 * bins at a time; inWideThenFours hands it the whole groups of eight and QuadLanes any last four.
 */
#pragma once

// Eight float lanes in one AVX register, as VoiceMathLanes' QuadLanes: for
// the AVX2 kernels only, included between TARVENDALE_AVX2_BEGIN and
// TARVENDALE_AVX2_END after everything else (see Avx2Target.h). No FMA, so
// every lane rounds as the SSE2 kernels' do.

#include "shifter/VoiceMathLanes.h"

#include <immintrin.h>

namespace
{
    namespace voiceLanes
    {
        struct OctaLanes
        {
            // inWideThenFours reads this to size the wide part: bins 8 .. 28 give 16 bins here,
            // then 4 to QuadLanes.
            static constexpr int width = 8;
            __m256 v;

            // Unaligned, unlike QuadLanes::load, so a group starting on a multiple of 4 bins (16
            // bytes) but not of 8 still loads.
            static OctaLanes load (const float* p) { return { _mm256_loadu_ps (p) }; }
            static OctaLanes broadcast (float x) { return { _mm256_set1_ps (x) }; }
            static OctaLanes add (OctaLanes a, OctaLanes b) { return { _mm256_add_ps (a.v, b.v) }; }
            static OctaLanes sub (OctaLanes a, OctaLanes b) { return { _mm256_sub_ps (a.v, b.v) }; }
            static OctaLanes mul (OctaLanes a, OctaLanes b) { return { _mm256_mul_ps (a.v, b.v) }; }
            static OctaLanes div (OctaLanes a, OctaLanes b) { return { _mm256_div_ps (a.v, b.v) }; }
            static OctaLanes sqrt (OctaLanes a) { return { _mm256_sqrt_ps (a.v) }; }
            // Clears only the sign bit, so -0.0f becomes +0.0f.
            static OctaLanes abs (OctaLanes a) { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
            static OctaLanes min (OctaLanes a, OctaLanes b) { return { _mm256_min_ps (a.v, b.v) }; }
            static OctaLanes max (OctaLanes a, OctaLanes b) { return { _mm256_max_ps (a.v, b.v) }; }
            // Ordered predicates: a lane holding NaN compares false, as the SSE compares give.
            static OctaLanes greater (OctaLanes a, OctaLanes b) { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OS) }; }
            static OctaLanes notGreater (OctaLanes a, OctaLanes b) { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OS) }; }
            static OctaLanes atLeast (OctaLanes a, OctaLanes b) { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OS) }; }
            static OctaLanes less (OctaLanes a, OctaLanes b) { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OS) }; }
            static OctaLanes masked (OctaLanes mask, OctaLanes a) { return { _mm256_and_ps (mask.v, a.v) }; }
            static OctaLanes unless (OctaLanes mask, OctaLanes a) { return { _mm256_andnot_ps (mask.v, a.v) }; }
            static OctaLanes select (OctaLanes mask, OctaLanes a, OctaLanes b)
            {
                return { _mm256_or_ps (_mm256_and_ps (mask.v, a.v), _mm256_andnot_ps (mask.v, b.v)) };
            }
            // Approximations only; refinedReciprocal and refinedReciprocalRoot add the Newton
            // step.
            static OctaLanes reciprocal (OctaLanes a) { return { _mm256_rcp_ps (a.v) }; }
            static OctaLanes reciprocalRoot (OctaLanes a) { return { _mm256_rsqrt_ps (a.v) }; }
            // Lane l at bit l, bits 0 .. 7.
            static int signs (OctaLanes mask) { return _mm256_movemask_ps (mask.v); }
            static bool any (OctaLanes mask) { return signs (mask) != 0; }

            static __m256i widen (const std::uint8_t* bytes)
            {
                // One 64-bit load zero-extends eight bytes, so bytes must have eight readable
                // entries from here.
                return _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bytes)));
            }
            static OctaLanes bytesEqual (const std::uint8_t* bytes, std::uint8_t value)
            {
                return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (widen (bytes), _mm256_set1_epi32 (value))) };
            }
            static OctaLanes bytesAny (const std::uint8_t* bytes, std::uint8_t bits)
            {
                const __m256i hit = _mm256_and_si256 (widen (bytes), _mm256_set1_epi32 (bits));
                // The widened values lie in 0 .. 255, so the signed compare against zero is true
                // exactly where a bit matched.
                return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (hit, _mm256_setzero_si256())) };
            }
            static OctaLanes bytesAbove (const std::uint8_t* bytes, std::uint8_t value)
            {
                return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (widen (bytes), _mm256_set1_epi32 (value))) };
            }
            static OctaLanes gather (const float* source, const std::int32_t* at)
            {
                // Scale 4 is sizeof (float); at must hold eight readable indices.
                return { _mm256_i32gather_ps (source, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (at)), 4) };
            }

            // Unaligned, matching load.
            void store (float* p) const { _mm256_storeu_ps (p, v); }
        };
    }
}
