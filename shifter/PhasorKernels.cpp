/*
 * Chooses, for each pass, between the AVX2 build and the SSE2 build of the same phasorPasses
 * template. The SSE2 build is instantiated here with QuadLanes, four bins a step. The caller
 * passes the Kernel in, and Kernel::avx2 may only be passed where hasAvx2 holds. Each function
 * hands its parameter struct and bin range on unchanged, so the two paths see the same inputs and
 * differ only in lane width.
 */
#include "shifter/PhasorKernels.h"
#include "shifter/PhasorPasses.h"

namespace phasorKernels
{
    bool hasAvx2()
    {
        // __builtin_cpu_supports asks the processor that is running, not the build target, so the
        // answer holds for the machine in use.
        return __builtin_cpu_supports ("avx2") != 0;
    }

    void advanceRunning (Kernel kernel, const Phasors& p, int from, int to)
    {
        if (kernel == Kernel::avx2)
            advanceRunningAvx2 (p, from, to);
        else
            phasorPasses::advanceRunning<voiceLanes::QuadLanes> (p, from, to);
    }

    void lockToPeaks (Kernel kernel, const Phasors& p, int from, int to)
    {
        if (kernel == Kernel::avx2)
            lockToPeaksAvx2 (p, from, to);
        else
        {
            // findTurns must cover the whole range before lockBins starts. lockBins gathers the
            // turn at each locked bin's peak, and that peak may fall in a later group than the
            // bin, so doing both passes one group at a time would read turns not yet written.
            phasorPasses::findTurns<voiceLanes::QuadLanes> (p, from, to);
            phasorPasses::lockBins<voiceLanes::QuadLanes> (p, from, to);
        }
    }

    void fillBands (Kernel kernel, const Bands& b, int from, int to)
    {
        if (kernel == Kernel::avx2)
            fillBandsAvx2 (b, from, to);
        else
            phasorPasses::fillBands<voiceLanes::QuadLanes> (b, from, to);
    }

    void measureMagnitudes (Kernel kernel, const Magnitudes& m, int from, int to)
    {
        if (kernel == Kernel::avx2)
            measureMagnitudesAvx2 (m, from, to);
        else
            phasorPasses::measureMagnitudes<voiceLanes::QuadLanes> (m, from, to);
    }

    void analysePhasors (Kernel kernel, const Analysis& a, int from, int to)
    {
        if (kernel == Kernel::avx2)
            analysePhasorsAvx2 (a, from, to);
        else
            phasorPasses::analysePhasors<voiceLanes::QuadLanes> (a, from, to);
    }

    void sumAdvances (Kernel kernel, const AdvanceSums& a, int from, int to)
    {
        if (kernel == Kernel::avx2)
            sumAdvancesAvx2 (a, from, to);
        else
            phasorPasses::sumAdvances<voiceLanes::QuadLanes> (a, from, to);
    }

    void compareAdvances (Kernel kernel, const Wander& w, int from, int to)
    {
        if (kernel == Kernel::avx2)
            compareAdvancesAvx2 (w, from, to);
        else
            phasorPasses::compareAdvances<voiceLanes::QuadLanes> (w, from, to);
    }
}
