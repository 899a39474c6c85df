#pragma once

// The taps of a band-limited interpolator: a sinc cut off at half the sample
// rate under a Kaiser window, 32 taps wide, tabled at 256 fractions between
// two samples. A signal band-limited below about 0.42 of its sample rate is
// read between its samples with images of under -80 dB, where reading along
// a straight line between two samples leaves images as loud as -10 dB near
// the top of the band. The narrow table holds 24 of the 32 taps (the others
// 0) under a steeper window: for a signal band-limited below 0.36 of its rate
// (a frame shifted up by 1.39 or more), whose images it keeps under -99 dB
// at three quarters of the work. The narrowest holds 16: for a signal below
// 0.3 of its rate (shifted up by 1.67 or more), images under -96 dB at half
// the work. At fraction 0 the taps are a single 1: the sample itself, exactly. Built on the message thread with its owner; read
// on the audio thread.

#include "shifter/OwnedBuffer.h"

#include <xmmintrin.h>

class SincTable
{
public:
    static constexpr int halfTaps = 16;
    static constexpr int taps = 2 * halfTaps;
    static constexpr int phases = 256;
    // floats a tabled fraction takes: its taps, then their steps to the next
    static constexpr int rowLength = 2 * taps;

    enum class Kernel
    {
        sse2,
        avx2 // with FMA: rounds the sums differently from sse2
    };

    enum class Width
    {
        full,
        narrow, // taps 4 .. 27 only
        narrowest // taps 8 .. 23 only
    };

    // The AVX2 kernel where the processor has it (and FMA).
    explicit SincTable (Width width = Width::full); // [message]

    // One table of each width for every user: built at the first call, which
    // must come from the message thread (a constructor); later calls from any
    // thread.
    static const SincTable& shared (Width width = Width::full); // [message]

    SincTable (const SincTable&) = delete;
    SincTable& operator= (const SincTable&) = delete;

    // The taps for the value at i + t (0 <= t < 1), interpolated between the
    // two nearest tabled fractions: out[m + 15] weighs sample i + m, m from
    // -15 to 16. out holds `taps` floats, 16-byte aligned.
    void tapsAt (float t, float* out) const; // [audio]

    // The taps (as tapsAt gives them) applied to samples from[0 .. taps - 1],
    // from pointing at sample i - 15.
    static float apply (const float* tapValues, const float* from); // [audio]

    // apply to four signals at once, one per lane of the result, each with
    // the same arithmetic as apply.
    static __m128 applyFour (const float* tapValues, const float* a, const float* b, const float* c, const float* d); // [audio]

    // Four signals, each read at four places: out[4 s + k] is signals[s]
    // read at sample from[k] + halfTaps - 1 + t[k] (0 <= t[k] < 1), as
    // tapsAt and applyFour read it (the sse2 kernel gives their bits).
    void readFour (const float* const* signals, const int* from, const float* t, float* out) const; // [audio]

    // Four signals, each read at `count` places: out[4 c + s] is signals[s]
    // read as readFour reads it at from[c] + offset and t[c] (the same bits).
    void readSpan (const float* const* signals, const int* from, int offset, const float* t, int count, float* out) const; // [audio]

    // Rings of samples (ringMask + 1 each, a power of two) read stretched
    // with the same taps: out[r][j] is ring r read at position from + start
    // + j * step (start and step at least 0), times window[j], for j below
    // count (a multiple of four) and r below ringCount (1 or 2). The sse2
    // kernel reads each value as tapsAt and applyFour do; the avx2 kernel
    // four values at a time as readFour reads.
    static constexpr int maxRings = 2;
    void readStretched (const float* const* rings, int ringCount, int ringMask, int from, float start, float step, const float* window, int count,
                        float* const* out) const; // [audio]

    // The `taps` samples of a ring from position `first` on: where they lie,
    // or, where they reach past its end, copied round from its start into
    // `copy` (taps floats).
    static const float* ringRun (const float* ring, int ringMask, int first, float* copy) // [audio]
    {
        if (first + taps <= ringMask + 1)
            return ring + first;
        for (int o = 0; o < taps; ++o)
            copy[o] = ring[(first + o) & ringMask];
        return copy;
    }

    // The kernel readFour, readSpan and readStretched use: AVX2 only where the processor has it.
    void useKernel (Kernel kernel); // [message]
    Kernel kernel() const { return current; }
    static bool hasAvx2(); // [any thread]

private:
    // readStretched's sse2 kernel, one ring
    void readRingStretched (const float* ring, int ringMask, int from, float start, float step, const float* window, int count, float* out) const; // [audio]

    OwnedBuffer<float> table; // (phases + 1) rows of rowLength: fraction p / phases in row p
    const Width width;
    Kernel current = Kernel::sse2;
};

// readFour's AVX2 + FMA kernels, in SincTableAvx2.cpp; `table` as SincTable
// holds it. The narrow one reads taps 4 .. 27 alone, the narrowest 8 .. 23.
void sincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out); // [audio]
void narrowSincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out); // [audio]
void narrowestSincReadFourAvx2 (const float* table, const float* const* signals, const int* from, const float* t, float* out); // [audio]
void sincReadSpanAvx2 (SincTable::Width width, const float* table, const float* const* signals, const int* from, int offset, const float* t, int count, float* out); // [audio]
void sincReadStretchedAvx2 (SincTable::Width width, const float* table, const float* const* rings, int ringCount, int ringMask, int from, float start, float step,
                            const float* window, int count, float* const* out); // [audio]
