// VoiceMath: the peak regions cover the spectrum in order, each bin once and
// each region around a local peak; stopped early, they are the whole
// spectrum's first regions.

#include "shifter/VoiceMath.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    struct Region
    {
        int from, to, peak;
        bool operator== (const Region& o) const { return from == o.from && to == o.to && peak == o.peak; }
    };

    std::vector<Region> regionsOf (const std::vector<float>& m, int until = -1)
    {
        std::vector<Region> regions;
        voiceMath::forEachPeakRegion (
            m.data(), (int) m.size(), [&] (int from, int to, int peak)
            { regions.push_back ({ from, to, peak }); },
            until);
        return regions;
    }

    // Magnitudes with many peaks (noise), a few (the spectrum of a sine
    // under a smooth bump), plateaus (a staircase) and none (flat).
    std::vector<float> spectrum (int kind, int bins)
    {
        std::vector<float> m ((size_t) bins);
        const auto noise = signals::noise (bins, 3u + (unsigned) kind);
        for (int k = 0; k < bins; ++k)
        {
            const double x = (double) k;
            switch (kind)
            {
                case 0: m[(size_t) k] = 1.0f + noise[(size_t) k]; break;
                case 1: m[(size_t) k] = (float) (std::exp (-0.01 * (x - 40.0) * (x - 40.0)) + 0.3 * std::exp (-0.02 * (x - 150.0) * (x - 150.0))); break;
                case 2: m[(size_t) k] = (float) ((k / 7) % 3); break;
                default: m[(size_t) k] = 0.25f; break;
            }
        }
        return m;
    }
}

TEST (VoiceMath, PeakRegionsStoppedEarlyAreTheWholeSpectrumsFirst)
{
    constexpr int kinds = 4;
    for (int bins : { 5, 37, 256, 1024 })
        for (int kind = 0; kind < kinds; ++kind)
        {
            const auto m = spectrum (kind, bins);
            const auto whole = regionsOf (m);

            // the whole spectrum: contiguous, in order, each region holding
            // its peak, the peak rising above the bin below and not falling
            // to the bin above
            int next = 0;
            for (const auto& r : whole)
            {
                SCOPED_TRACE (testing::Message() << "bins " << bins << ", kind " << kind << ", region " << r.from << " .. " << r.to);
                ASSERT_EQ (r.from, next);
                next = r.to;
                if (r.from == r.to)
                    continue;
                ASSERT_TRUE (r.peak >= r.from - 1 && r.peak <= r.to - 1);
                EXPECT_TRUE (r.peak == 0 || m[(size_t) r.peak] > m[(size_t) r.peak - 1]);
                EXPECT_TRUE (r.peak == bins - 1 || m[(size_t) r.peak] >= m[(size_t) r.peak + 1]);
            }
            if (! whole.empty())
            {
                EXPECT_EQ (next, bins);
            }

            for (int until : { 0, 1, 4, bins / 3, bins - 1, bins })
            {
                SCOPED_TRACE (testing::Message() << "bins " << bins << ", kind " << kind << ", until " << until);
                const auto first = regionsOf (m, until);
                ASSERT_LE (first.size(), whole.size());
                EXPECT_TRUE (std::equal (first.begin(), first.end(), whole.begin()));
                const int covered = first.empty() ? 0 : first.back().to;
                if (! whole.empty())
                {
                    EXPECT_GE (covered, until);
                }
                // noise has a peak every few bins: it stops well before the end
                if (kind == 0 && until <= bins / 3 && bins >= 256)
                {
                    EXPECT_LT (covered, bins / 2);
                }
            }
        }
}
