/*
 * Turns the poles into the lane-interleaved tables the kernels run on and chooses a kernel; smooth
 * then interleaves each channel into work, runs the four passes there and deinterleaves into the
 * envelopes. Because envelopes are written only after every pass has finished in work, they may
 * alias the magnitudes. The SSE2 kernel is defined here by giving the shared passes a pair of
 * 4-wide registers.
 */
#include "shifter/EnvelopeSmoother.h"
#include "shifter/EnvelopePasses.h"

#include <emmintrin.h>

namespace
{
    // Eight lanes in two SSE2 registers.
    struct Sse2Lanes
    {
        // low holds lanes 0 to 3 and high lanes 4 to 7; the aligned load and store need
        // 16-byte-aligned addresses.
        __m128 low, high;

        static Sse2Lanes load (const float* p) { return { _mm_load_ps (p), _mm_load_ps (p + 4) }; }
        static Sse2Lanes broadcast (float x) { return { _mm_set1_ps (x), _mm_set1_ps (x) }; }
        static Sse2Lanes add (Sse2Lanes a, Sse2Lanes b) { return { _mm_add_ps (a.low, b.low), _mm_add_ps (a.high, b.high) }; }
        static Sse2Lanes mul (Sse2Lanes a, Sse2Lanes b) { return { _mm_mul_ps (a.low, b.low), _mm_mul_ps (a.high, b.high) }; }
        static Sse2Lanes max (Sse2Lanes a, Sse2Lanes b) { return { _mm_max_ps (a.low, b.low), _mm_max_ps (a.high, b.high) }; }

        void store (float* p) const
        {
            _mm_store_ps (p, low);
            _mm_store_ps (p + 4, high);
        }
    };
}

void smoothInterleavedSse2 (const EnvelopeSmoother::Layout& layout, float* const* values, int channels)
{
    envelopePasses::smoothChannels<Sse2Lanes> (layout, values, channels);
}

//==============================================================================
// Set-up (may allocate)

EnvelopeSmoother::EnvelopeSmoother (const float* poles, int numBins)
    : bins (numBins),
      segment (numBins / lanes),
      pole (numBins),
      rest (numBins),
      forwardGain (numBins),
      backwardGain (numBins),
      work (numBins)
{
    // The poles are interleaved like the values, so the index k of a pole matches the index of the
    // value it acts on.
    interleave (poles, pole);
    for (int k = 0; k < bins; ++k)
        rest[k] = 1.0f - pole[k];

    // Per lane, forwardGain accumulates the poles from the segment's start and backwardGain from
    // its end. With segment 2 and lane poles p0, p1, forwardGain is p0 then p0 p1, and
    // backwardGain is p0 p1 then p1.
    for (int s = 0; s < lanes; ++s)
    {
        float forward = 1.0f, backward = 1.0f;
        for (int j = 0; j < segment; ++j)
        {
            forward *= pole[j * lanes + s];
            forwardGain[j * lanes + s] = forward;
            const int back = (segment - 1 - j) * lanes + s;
            backward *= pole[back];
            backwardGain[back] = backward;
        }
    }

    useKernel (hasAvx2() ? Kernel::avx2 : Kernel::sse2);
}

void EnvelopeSmoother::useKernel (Kernel kernel)
{
    // A request for AVX2 on a processor without it falls back to SSE2.
    current = kernel == Kernel::avx2 && hasAvx2() ? Kernel::avx2 : Kernel::sse2;
}

bool EnvelopeSmoother::hasAvx2()
{
    return __builtin_cpu_supports ("avx2") != 0;
}

//==============================================================================
// Audio thread

void EnvelopeSmoother::smooth (const float* const* magnitudes, float* const* envelopes, int channels)
{
    const Layout layout { segment, pole, rest, forwardGain, backwardGain };
    // Channels beyond the two work buffers are ignored; zero or fewer leaves every loop and kernel
    // idle.
    const int count = channels < ChannelBuffers<float>::channels ? channels : ChannelBuffers<float>::channels;
    float* values[ChannelBuffers<float>::channels] = { work[0], work[1] };
    for (int ch = 0; ch < count; ++ch)
        interleave (magnitudes[ch], values[ch]);
    if (current == Kernel::avx2)
        smoothInterleavedAvx2 (layout, values, count);
    else
        smoothInterleavedSse2 (layout, values, count);
    for (int ch = 0; ch < count; ++ch)
        deinterleave (values[ch], envelopes[ch]);
}

// Value j of segment s moves from s * segment + j to j * lanes + s. With 16 bins (segment 2), bin
// 9 (s 4, j 1) lands at 12.
void EnvelopeSmoother::interleave (const float* from, float* to) const
{
    for (int s = 0; s < lanes; ++s)
        for (int j = 0; j < segment; ++j)
            to[j * lanes + s] = from[s * segment + j];
}

void EnvelopeSmoother::deinterleave (const float* from, float* to) const
{
    for (int s = 0; s < lanes; ++s)
        for (int j = 0; j < segment; ++j)
            to[s * segment + j] = from[j * lanes + s];
}
