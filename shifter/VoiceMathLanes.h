#pragma once

// Float lanes for the per-bin passes that are written once over a vector type
// V and built for SSE2 and for AVX2 (see VoiceMathLanesAvx2.h): four lanes in
// one SSE register, and the Newton steps of VoiceMath's refinedReciprocal and
// refinedReciprocalRoot taken lane by lane. Internal linkage only, so code
// built for AVX2 never stands in for SSE2 code. Any thread.

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace
{
    namespace voiceLanes
    {
        // Four lanes in one SSE register: the SSE2 kernels', and the AVX2
        // kernels' for a last group of four. Compares give all-ones lanes.
        struct QuadLanes
        {
            static constexpr int width = 4;
            __m128 v;

            static QuadLanes load (const float* p) { return { _mm_load_ps (p) }; }
            static QuadLanes broadcast (float x) { return { _mm_set1_ps (x) }; }
            static QuadLanes add (QuadLanes a, QuadLanes b) { return { _mm_add_ps (a.v, b.v) }; }
            static QuadLanes sub (QuadLanes a, QuadLanes b) { return { _mm_sub_ps (a.v, b.v) }; }
            static QuadLanes mul (QuadLanes a, QuadLanes b) { return { _mm_mul_ps (a.v, b.v) }; }
            static QuadLanes div (QuadLanes a, QuadLanes b) { return { _mm_div_ps (a.v, b.v) }; }
            static QuadLanes sqrt (QuadLanes a) { return { _mm_sqrt_ps (a.v) }; }
            static QuadLanes abs (QuadLanes a) { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
            static QuadLanes min (QuadLanes a, QuadLanes b) { return { _mm_min_ps (a.v, b.v) }; }
            static QuadLanes max (QuadLanes a, QuadLanes b) { return { _mm_max_ps (a.v, b.v) }; }
            static QuadLanes greater (QuadLanes a, QuadLanes b) { return { _mm_cmpgt_ps (a.v, b.v) }; }
            static QuadLanes notGreater (QuadLanes a, QuadLanes b) { return { _mm_cmple_ps (a.v, b.v) }; }
            static QuadLanes atLeast (QuadLanes a, QuadLanes b) { return { _mm_cmpge_ps (a.v, b.v) }; }
            static QuadLanes less (QuadLanes a, QuadLanes b) { return { _mm_cmplt_ps (a.v, b.v) }; }
            static QuadLanes masked (QuadLanes mask, QuadLanes a) { return { _mm_and_ps (mask.v, a.v) }; }
            static QuadLanes unless (QuadLanes mask, QuadLanes a) { return { _mm_andnot_ps (mask.v, a.v) }; }
            static QuadLanes select (QuadLanes mask, QuadLanes a, QuadLanes b)
            {
                return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
            }
            static QuadLanes reciprocal (QuadLanes a) { return { _mm_rcp_ps (a.v) }; }
            static QuadLanes reciprocalRoot (QuadLanes a) { return { _mm_rsqrt_ps (a.v) }; }
            static int signs (QuadLanes mask) { return _mm_movemask_ps (mask.v); } // lane l at bit l
            static bool any (QuadLanes mask) { return signs (mask) != 0; }

            // four bytes widened to four 32-bit lanes
            static __m128i widen (const std::uint8_t* bytes)
            {
                std::int32_t packed;
                std::memcpy (&packed, bytes, sizeof (packed));
                const __m128i zero = _mm_setzero_si128();
                return _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (packed), zero), zero);
            }
            // all-ones lanes where bytes[l] == value
            static QuadLanes bytesEqual (const std::uint8_t* bytes, std::uint8_t value)
            {
                return { _mm_castsi128_ps (_mm_cmpeq_epi32 (widen (bytes), _mm_set1_epi32 (value))) };
            }
            // all-ones lanes where (bytes[l] & bits) != 0
            static QuadLanes bytesAny (const std::uint8_t* bytes, std::uint8_t bits)
            {
                const __m128i hit = _mm_and_si128 (widen (bytes), _mm_set1_epi32 (bits));
                return { _mm_castsi128_ps (_mm_cmpgt_epi32 (hit, _mm_setzero_si128())) };
            }
            // all-ones lanes where bytes[l] > value
            static QuadLanes bytesAbove (const std::uint8_t* bytes, std::uint8_t value)
            {
                return { _mm_castsi128_ps (_mm_cmpgt_epi32 (widen (bytes), _mm_set1_epi32 (value))) };
            }
            // source[at[l]] lane by lane
            static QuadLanes gather (const float* source, const std::int32_t* at)
            {
                return { _mm_setr_ps (source[at[0]], source[at[1]], source[at[2]], source[at[3]]) };
            }

            void store (float* p) const { _mm_store_ps (p, v); }
        };

        template <typename V>
        V refinedReciprocal (V d) // [audio]
        {
            const V y = V::reciprocal (d);
            return V::mul (y, V::sub (V::broadcast (2.0f), V::mul (d, y)));
        }

        template <typename V>
        V refinedReciprocalRoot (V s) // [audio]
        {
            const V y = V::reciprocalRoot (s);
            return V::mul (V::mul (V::broadcast (0.5f), y), V::sub (V::broadcast (3.0f), V::mul (V::mul (s, y), y)));
        }

        // Runs pass (lanes, begin, end) over bins from .. to - 1 (multiples
        // of 4): Wide lanes up to the last whole group of them, then four.
        template <typename Wide, typename Pass>
        void inWideThenFours (int from, int to, Pass&& pass) // [audio]
        {
            const int wide = from + ((to - from) / Wide::width) * Wide::width;
            if (wide > from)
                pass (Wide {}, from, wide);
            if (wide < to)
                pass (QuadLanes {}, wide, to);
        }
    }
}
