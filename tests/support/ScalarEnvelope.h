#pragma once

// The plain twin of EnvelopeSmoother: the four one-pole passes run bin after
// bin, one channel at a time, as v = ((e + eps) + (y - e) a) - eps.

#include <algorithm>
#include <vector>

namespace scalarEnvelope
{
    inline void smooth (std::vector<float>& env, const std::vector<float>& poles, float floor)
    {
        constexpr float eps = 1e-10f;
        const int bins = (int) env.size();
        for (int pass = 0; pass < 4; ++pass)
        {
            const bool forward = (pass & 1) != 0;
            float y = 0.0f;
            for (int step = 0; step < bins; ++step)
            {
                const int k = forward ? step : bins - 1 - step;
                const float e = env[(size_t) k];
                const float v = ((e + eps) + (y - e) * poles[(size_t) k]) - eps;
                env[(size_t) k] = forward ? std::max (v, floor) : v;
                y = v;
            }
        }
    }
}
