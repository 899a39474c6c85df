// PhasorKernels' AVX2 build: the code below is built for AVX2 (without FMA,
// so it rounds as the SSE2 build does) and runs only where the processor has
// it (phasorKernels::hasAvx2). Eight bins a step, and a last group of four in
// one SSE register. Everything it includes is included before the switch, so
// no shared inline code is built for AVX2.

#include "shifter/PhasorKernels.h"
#include "shifter/VoiceMath.h"

#include "shifter/Avx2Target.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

TARVENDALE_AVX2_BEGIN

#include "shifter/PhasorPasses.h"
#include "shifter/VoiceMathLanesAvx2.h"

namespace phasorKernels
{
    using voiceLanes::OctaLanes;

    void advanceRunningAvx2 (const Phasors& p, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::advanceRunning<decltype (lanes)> (p, begin, end); });
    }

    void lockToPeaksAvx2 (const Phasors& p, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::findTurns<decltype (lanes)> (p, begin, end); });
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::lockBins<decltype (lanes)> (p, begin, end); });
    }

    void measureMagnitudesAvx2 (const Magnitudes& m, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::measureMagnitudes<decltype (lanes)> (m, begin, end); });
    }

    void analysePhasorsAvx2 (const Analysis& a, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::analysePhasors<decltype (lanes)> (a, begin, end); });
    }

    void sumAdvancesAvx2 (const AdvanceSums& a, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::sumAdvances<decltype (lanes)> (a, begin, end); });
    }

    void compareAdvancesAvx2 (const Wander& w, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::compareAdvances<decltype (lanes)> (w, begin, end); });
    }

    void fillBandsAvx2 (const Bands& b, int from, int to)
    {
        voiceLanes::inWideThenFours<OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                { phasorPasses::fillBands<decltype (lanes)> (b, begin, end); });
    }
}

TARVENDALE_AVX2_END
