#include "shifter/FrameGeometry.h"

#include <algorithm>

FrameGeometry::FrameGeometry (int n, float r)
    : ratio (r)
{
    const int halfSize = n / 2;
    int unfloored = 0;
    if (r < 1.0f)
    {
        unfloored = (int) (r * (float) n);
        const int analysisLength = std::max (unfloored, lengthFloor);
        analysisHop = (int) ((float) analysisLength * hopFraction);
        synthesisLength = n;
        synthesisHop = (int) (hopFraction * (float) n);
        activeBins = (int) ((float) halfSize * r);
    }
    else
    {
        const float inverse = 1.0f / r;
        unfloored = (int) ((float) n * inverse);
        analysisHop = (int) ((float) n * hopFraction);
        synthesisLength = std::max (unfloored, lengthFloor);
        synthesisHop = (int) ((float) synthesisLength * hopFraction);
        activeBins = (int) ((float) halfSize * inverse);
    }

    floored = unfloored < lengthFloor;
    exactSynthesisHop = floored ? (float) synthesisHop : (float) analysisHop / r;
}
