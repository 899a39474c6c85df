// SincTable: reading a band-limited signal between its samples.

#include "shifter/SincTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The value the taps read at i + t from x, as OutputRings and the
    // stretched analysis read do.
    float readAt (const SincTable& sinc, const std::vector<float>& x, int i, float t)
    {
        alignas (16) float taps[SincTable::taps];
        sinc.tapsAt (t, taps);
        return SincTable::apply (taps, x.data() + i - (SincTable::halfTaps - 1));
    }
}

TEST (SincTable, ReadsWholeSamplesExactly)
{
    const SincTable sinc;
    std::vector<float> x (64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.37f * (float) i) * 1e3f + (float) i;
    for (int i = SincTable::halfTaps; i < 64 - SincTable::halfTaps; ++i)
        ASSERT_EQ (readAt (sinc, x, i, 0.0f), x[(size_t) i]) << "sample " << i;
}

TEST (SincTable, ReadsABandLimitedSineBetweenItsSamples)
{
    // Sines across the pass band, read at fractions between the tabled ones:
    // the value of the sine itself there, within the kernel's stop band
    // (about -80 dB: the images a read leaves). Straight lines between the
    // samples miss a sine at 0.4 of the rate by up to 0.19 of its amplitude.
    constexpr double tolerance = 2e-4;
    const SincTable sinc;
    for (double cycles : { 0.01, 0.1, 0.25, 0.33, 0.4 })
    {
        SCOPED_TRACE (testing::Message() << cycles << " cycles per sample");
        std::vector<float> x (256);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (twoPi * cycles * (double) i + 0.3);
        for (float t : { 0.001f, 0.1234f, 0.25f, 0.5f, 0.7071f, 0.999f })
            for (int i = 100; i < 110; ++i)
            {
                const double expected = std::sin (twoPi * cycles * ((double) i + t) + 0.3);
                ASSERT_NEAR (readAt (sinc, x, i, t), expected, tolerance) << "at " << i << " + " << t;
            }
    }
}
