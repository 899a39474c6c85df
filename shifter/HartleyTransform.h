#pragma once

// The shifter's own fast transform: an in-place, unscaled discrete Hartley
// transform (DHT) of N floats, N a power of two, 4 <= N <= 32768:
//     H[k] = sum over n of x[n] * (cos (2 pi n k / N) + sin (2 pi n k / N)).
// Radix-4 decimation in time: a bit-reversal permutation, one radix-4 or radix-8
// first pass, then radix-4 stages driven by a twiddle table built once.
// Built on the message thread with its voice; the transforms run on the audio
// thread, only read the tables and touch nothing but data[0 .. N-1].

#include <cstdint>

class HartleyTransform
{
public:
    //==============================================================================
    // Set-up (may allocate)

    // Builds the tables for size n. If an allocation fails, nothing stays allocated.
    explicit HartleyTransform (int n); // [message]
    ~HartleyTransform(); // [message]

    HartleyTransform (const HartleyTransform&) = delete;
    HartleyTransform& operator= (const HartleyTransform&) = delete;

    // Fills every field for size n, replacing (and freeing) any tables held before.
    void init (int n); // [message]

    //==============================================================================
    // Audio thread: no allocation, no trigonometry, no division.

    // Replaces data[0 .. N-1] by its DHT H[0 .. N-1], in natural order.
    void transformInPlace (float* data) const; // [audio]

    // The DHT, then rearranged so that for every k in 0 .. N/2 - 1 the pair
    // (data[k], data[N/2 + k]) is (H[k], H[N - k]); for k = 0 it is (H[0], H[N/2]).
    // Read as a complex number, the pair is (1 + i) times DFT bin k.
    void forward (float* data) const; // [audio]

    // Undoes forward() up to the factor N: the same exchanges, then the DHT.
    void inverse (float* data) const; // [audio]

    //==============================================================================
    // One bit-reversal exchange: indices i > j of data[] to swap.
    struct SwapPair
    {
        std::int16_t i;
        std::int16_t j;
    };

    // Six floats per entry: cos t, sin t, cos 2t, sin 2t, cos 3t, sin 3t; the
    // entries of every radix-4 stage one after the other.
    float* twiddles = nullptr;
    // The same entries for the AVX2 kernels: per stage, each run of eight
    // indices that runs eight at a time as six columns of eight floats.
    float* wideTwiddles = nullptr;
    SwapPair* swapPairs = nullptr; // the bit-reversal exchanges, in increasing i
    int swapCount = 0;
    int size = 0; // N, in samples
    int halfSize = 0; // N / 2
    int logParity = 0; // log2 N mod 2: picks the radix-8 (1) or radix-4 (0) first pass
    float sqrtTwo = 0.0f;
    // Runs the AVX2 kernels (eight blocks or indices at once): set by init
    // where the processor has AVX2; the SSE2 kernels give the same bits.
    bool wide = false;

private:
    void freeTables(); // [message]
    void buildTwiddles(); // [message]
    void buildWideTwiddles(); // [message]
    void buildSwapPairs(); // [message]

    void exchangeHalves (float* data) const; // [audio]
    void permute (float* data) const; // [audio]
    void radix4Stage (float* data, int quarter, const float* stageTwiddles) const; // [audio]
};
