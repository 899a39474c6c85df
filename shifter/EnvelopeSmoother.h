#pragma once

// The formant shift's spectral envelope: one or two channels of magnitudes
// smoothed along the frequency axis by four one-pole passes, backward and
// forward twice, v[k] = e[k] + a[k] (v[k -+ 1] - e[k]), each pass starting
// from 0 at its first bin; the forward passes store v floored at 0.01 while
// the recurrence carries the unfloored v.
//
// A pole's recurrence runs bin after bin, so the bins are cut into eight
// segments that run side by side, one per lane, each from 0; then each
// segment's true start (the last value of the segment before it) is passed
// along and added, times the product of the poles since the segment's start.
// The result equals the bin-by-bin recurrence within float rounding (a few
// units in the last place: the poles are below 1, so rounding does not grow).
//
// Built on the message thread with its voice; smooth runs on the audio thread.
// Where the processor has AVX2 the lanes run in one 8-wide register, else in
// two SSE2 registers; both give the same bits.

#include "shifter/ChannelBuffers.h"
#include "shifter/OwnedBuffer.h"

class EnvelopeSmoother
{
public:
    static constexpr int lanes = 8;
    static constexpr float floor = 0.01f;

    enum class Kernel
    {
        sse2,
        avx2
    };

    // For `bins` bins (a multiple of 8) with the poles a[0 .. bins - 1], each
    // between 0 and 1; the AVX2 kernel where the processor has it.
    EnvelopeSmoother (const float* poles, int bins); // [message]

    EnvelopeSmoother (const EnvelopeSmoother&) = delete;
    EnvelopeSmoother& operator= (const EnvelopeSmoother&) = delete;

    // The kernel smooth uses: AVX2 only where the processor has it.
    void useKernel (Kernel kernel); // [message]
    Kernel kernel() const { return current; }
    static bool hasAvx2(); // [any thread]

    // Writes the smoothed envelope of magnitudes[ch][0 .. bins - 1] to
    // envelopes[ch] (which may be the magnitudes), for ch < channels (1 or 2).
    void smooth (const float* const* magnitudes, float* const* envelopes, int channels); // [audio]

    // The lane-interleaved tables and work the kernels run on: value k of
    // segment s at index (k mod segment) * lanes + s.
    struct Layout
    {
        int segment; // bins per segment
        const float* pole; // a
        const float* rest; // 1 - a
        const float* forwardGain; // product of the poles from the segment's start up to the bin
        const float* backwardGain; // product of the poles from the bin up to the segment's end
    };

private:
    void interleave (const float* from, float* to) const; // [audio]
    void deinterleave (const float* from, float* to) const; // [audio]

    const int bins;
    const int segment;
    Kernel current = Kernel::sse2;
    OwnedBuffer<float> pole;
    OwnedBuffer<float> rest;
    OwnedBuffer<float> forwardGain;
    OwnedBuffer<float> backwardGain;
    ChannelBuffers<float> work; // per channel, bins floats in the interleaved layout
};

// The four passes over one or two channels' interleaved values, by kernel;
// defined in EnvelopeSmoother.cpp and EnvelopeSmootherAvx2.cpp.
void smoothInterleavedSse2 (const EnvelopeSmoother::Layout& layout, float* const* values, int channels); // [audio]
void smoothInterleavedAvx2 (const EnvelopeSmoother::Layout& layout, float* const* values, int channels); // [audio]
