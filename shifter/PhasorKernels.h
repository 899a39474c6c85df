#pragma once

// The voice's per-bin phasor passes (see ShifterVoice::synthesise and analyse), built
// for SSE2 (PhasorKernels.cpp) and for AVX2 (PhasorKernelsAvx2.cpp); both take
// the same steps in the same order and give the same bits. Arrays of N floats
// are split spectra (SplitSpectrum), N/2 per half; bins from .. to - 1 are
// multiples of 4. Audio thread, but for hasAvx2.

#include <cstdint>

namespace phasorKernels
{
    enum class Kernel
    {
        sse2,
        avx2
    };

    bool hasAvx2(); // [any thread]

    struct Phasors
    {
        int halfSize;
        const float* advance; // N: each bin's analysed advance
        const float* last; // N: each bin's newest analysed phasor
        float* running; // N: each bin's running output phasor
        const std::uint8_t* mode; // N/2: each bin's phase mode
        std::uint8_t restartMode; // the mode of a bin that restarts from `last`
        std::uint8_t lockMode; // the mode of a bin locked to its peak
        const std::int32_t* peak; // N/2: each bin's peak
        float* turn; // N: each bin's running phasor over its analysed one
    };

    // Turns each running phasor by its advance, or restarts it from the
    // analysed one, and brings it back to length 1.
    void advanceRunning (Kernel kernel, const Phasors& p, int from, int to); // [audio]

    // Every bin's turn from its analysed phasor to its running one; then each
    // locked bin's running phasor becomes its peak's turn applied to its own
    // analysed phasor, at length 1.
    void lockToPeaks (Kernel kernel, const Phasors& p, int from, int to); // [audio]

    // The two band spectra: amplitude gain * source * binGains at the running
    // phase, split by the low band's share mask (N/2 floats each).
    struct Bands
    {
        int halfSize;
        const float* running;
        const float* source;
        const float* binGains;
        const float* mask;
        float gain;
        float* low; // N
        float* high; // N
    };
    void fillBands (Kernel kernel, const Bands& b, int from, int to); // [audio]

    // The analysis's magnitudes: |X| of each bin (re, im: N/2 floats each;
    // epsilon under the root), stored and added to sum.
    struct Magnitudes
    {
        const float* re;
        const float* im;
        float* magnitude;
        float* sum;
    };
    void measureMagnitudes (Kernel kernel, const Magnitudes& m, int from, int to); // [audio]

    // The analysis's phasors: X over its magnitude (by the reciprocal
    // estimate) becomes each bin's newest phasor, and its turn from the last
    // one its advance; a bin whose flags hold restartBit takes the phasor
    // itself as its advance.
    struct Analysis
    {
        int halfSize;
        const float* spectrum; // N
        const float* magnitude; // N/2
        const std::uint8_t* flags; // N/2
        std::uint8_t restartBit;
        float* advance; // N
        float* last; // N
    };
    void analysePhasors (Kernel kernel, const Analysis& a, int from, int to); // [audio]

    // The channels' advances summed by their magnitudes, into sum (N).
    struct AdvanceSums
    {
        int halfSize;
        int channels; // 1 or 2
        const float* advance[2]; // N each
        const float* magnitude[2]; // N/2 each
        float* sum;
    };
    void sumAdvances (Kernel kernel, const AdvanceSums& a, int from, int to); // [audio]

    // How far each bin's summed advance turned since the last analysis's
    // (before, N), by the sine of the turn (1 beyond a quarter turn), goes
    // into its running measure (wander, N/2) by `share`, where `compared`
    // and the bin's age is above 1; before then takes the new advances.
    struct Wander
    {
        int halfSize;
        const float* now;
        float* before;
        float* wander;
        const std::uint8_t* age;
        bool compared;
        float share;
    };
    void compareAdvances (Kernel kernel, const Wander& w, int from, int to); // [audio]

    // The AVX2 builds, run only where hasAvx2.
    void advanceRunningAvx2 (const Phasors& p, int from, int to); // [audio]
    void lockToPeaksAvx2 (const Phasors& p, int from, int to); // [audio]
    void fillBandsAvx2 (const Bands& b, int from, int to); // [audio]
    void measureMagnitudesAvx2 (const Magnitudes& m, int from, int to); // [audio]
    void analysePhasorsAvx2 (const Analysis& a, int from, int to); // [audio]
    void sumAdvancesAvx2 (const AdvanceSums& a, int from, int to); // [audio]
    void compareAdvancesAvx2 (const Wander& w, int from, int to); // [audio]
}
