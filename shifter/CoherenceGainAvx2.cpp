// CoherenceGain's AVX2 kernel: the code below is built for AVX2 (without FMA,
// so it rounds as the SSE2 kernel does) and runs only where the processor has
// it (CoherenceGain::hasAvx2). Eight bins a step, and a last group of four in
// one SSE register. Everything it includes is included before the switch, so
// no shared inline code is built for AVX2.

#include "shifter/CoherenceGain.h"

#include "shifter/Avx2Target.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

TARVENDALE_AVX2_BEGIN

#include "shifter/CoherenceGainPasses.h"
#include "shifter/VoiceMathLanesAvx2.h"

void coherenceBeginFrameAvx2 (const CoherenceGain::Passes& passes, const CoherenceGain::Begin& begin, int from, int to)
{
    voiceLanes::inWideThenFours<voiceLanes::OctaLanes> (from, to, [&] (auto lanes, int first, int end) // [audio]
                                                        { coherencePasses::beginFrame<decltype (lanes)> (passes, begin, first, end); });
}

void coherenceMeasureAvx2 (const CoherenceGain::Passes& passes, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to)
{
    voiceLanes::inWideThenFours<voiceLanes::OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                        { coherencePasses::measure<decltype (lanes)> (passes, running, advance, magnitude, firstChannel, begin, end); });
}

void coherenceEndFrameAvx2 (const CoherenceGain::Passes& passes, const float* bandMask, int from, int to)
{
    voiceLanes::inWideThenFours<voiceLanes::OctaLanes> (from, to, [&] (auto lanes, int begin, int end) // [audio]
                                                        { coherencePasses::endFrame<decltype (lanes)> (passes, bandMask, begin, end); });
}

TARVENDALE_AVX2_END
