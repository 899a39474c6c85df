/*
 * Derives every frame measure from N and r in one pass: below ratio 1 the analysis length shrinks
 * to r N, otherwise the synthesis length shrinks to N / r. Both are floored, and then the exact
 * hop and the age limit follow from that choice.
 */
#include "shifter/FrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Above the length floor frames overlap at least four deep.
    constexpr float minimumOverlapShare = 0.25f;
}

FrameGeometry::FrameGeometry (int n, float r)
    : ratio (r)
{
    const int halfSize = n / 2;
    int unfloored = 0;
    if (r < 1.0f)
    {
        // N 4096, r 0.5: unfloored 2048, analysisHop 256, synthesisHop 512, activeBins 1024.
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
        // N 4096, r 2: unfloored 2048, analysisHop 512, synthesisLength 2048, synthesisHop 256,
        // activeBins 1024.
        unfloored = (int) ((float) n * inverse);
        analysisHop = (int) ((float) n * hopFraction);
        synthesisLength = std::max (unfloored, lengthFloor);
        synthesisHop = (int) ((float) synthesisLength * hopFraction);
        activeBins = (int) std::ceil ((float) halfSize * inverse);
    }

    floored = unfloored < lengthFloor;
    if (! floored)
        exactSynthesisHop = (float) analysisHop / r;
    else if (r < 1.0f)
        exactSynthesisHop = (float) synthesisHop;
    else
        exactSynthesisHop = std::max (std::floor (std::min ((float) synthesisHop, (float) n / r * minimumOverlapShare)), 1.0f);

    if (r < 1.0f)
        analysisAgeLimit = 0;
    else if (r > 1.0f)
    {
        // Computed in double. N 4096, r 2: s 2048, s² / 512 = 8192, which is capped at 511.
        const double shortening = (double) n - (double) n / (double) r;
        analysisAgeLimit = (int) std::min (shortening * shortening / (double) analysisHop, (double) (analysisHop - 1));
    }
    else
        analysisAgeLimit = analysisHop - 1;
}

double FrameGeometry::meanAnalysisAge() const
{
    const double limit = (double) analysisAgeLimit;
    // The sum of ages 0 to limit divided by the hop, since ages above the limit count as 0.
    return 0.5 * limit * (limit + 1.0) / (double) analysisHop;
}
