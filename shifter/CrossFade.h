#pragma once

// Where the output of a ratio jump's new frames takes over from the old, in
// output samples from `origin` (the output ring position read next when the
// jump came): the old output alone before `start`, the new alone from
// start + length, a raised cosine between. Any thread.

#include "shifter/VoiceMath.h"

#include <cmath>

struct CrossFade
{
    int origin = 0; // output ring position
    int start = 0; // samples from origin
    int length = 0; // samples

    int end() const { return start + length; }
    int centre() const { return start + length / 2; }

    // The new output's share x samples after origin; the old output's is 1 minus it.
    float newShare (int x) const // [audio]
    {
        if (x < start)
            return 0.0f;
        if (x >= start + length)
            return 1.0f;
        return 0.5f - 0.5f * std::cos (voiceMath::piFloat * (float) (x - start) / (float) length);
    }
};
