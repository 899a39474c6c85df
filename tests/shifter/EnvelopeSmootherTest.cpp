// EnvelopeSmoother: the segmented passes against the bin-by-bin recurrence,
// and the AVX2 kernel against the SSE2 one.

#include "shifter/EnvelopeSmoother.h"
#include "shifter/VoiceTables.h"
#include "support/ScalarEnvelope.h"
#include "support/Signals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
    // Magnitudes as the analysis gives them: at least 1e-5, with peaks, a
    // silent stretch and a wide dynamic range.
    std::vector<float> magnitudes (int bins, unsigned seed)
    {
        auto noise = signals::noise (bins, seed, 1.0f);
        std::vector<float> m ((size_t) bins);
        for (int k = 0; k < bins; ++k)
        {
            const float level = (k / 37) % 5 == 0 ? 1e-5f : std::pow (10.0f, 2.0f * noise[(size_t) k]);
            m[(size_t) k] = std::max (level * (k % 23 == 0 ? 50.0f : 1.0f), 1e-5f);
        }
        return m;
    }
}

TEST (EnvelopeSmoother, MatchesTheBinByBinPassesWithinFloatRounding)
{
    // Each pass's recurrence contracts (poles below 0.63), so rounding does not
    // grow along the bins: under 4e-6 relative (some 30 units in the last
    // place; about 8 are seen), over four passes.
    constexpr float relativeTolerance = 4e-6f;
    for (int n : { 2048, 4096, 8192 })
        for (float sampleRate : { 44100.0f, 192000.0f })
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << "N " << n << ", " << sampleRate << " Hz, " << channels << " channels");
                const VoiceTables tables (n, sampleRate);
                const int bins = n / 2;
                const std::vector<float> poles (tables.smoothingCoefficient + 0, tables.smoothingCoefficient + bins);
                EnvelopeSmoother smoother (tables.smoothingCoefficient, bins);

                std::vector<float> env[2] = { magnitudes (bins, 1), magnitudes (bins, 2) };
                std::vector<float> expected[2] = { env[0], env[1] };
                float* envelopes[2] = { env[0].data(), env[1].data() };
                smoother.smooth (envelopes, envelopes, channels);

                for (int ch = 0; ch < 2; ++ch)
                {
                    if (ch < channels)
                        scalarEnvelope::smooth (expected[ch], poles, EnvelopeSmoother::floor);
                    for (int k = 0; k < bins; ++k)
                        ASSERT_NEAR (env[ch][(size_t) k], expected[ch][(size_t) k], relativeTolerance * expected[ch][(size_t) k])
                            << "channel " << ch << ", bin " << k;
                }
            }
}

TEST (EnvelopeSmoother, Avx2KernelGivesTheSse2KernelsBits)
{
    if (! EnvelopeSmoother::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    const VoiceTables tables (4096, 96000.0f);
    const int bins = 2048;
    EnvelopeSmoother sse2 (tables.smoothingCoefficient, bins), avx2 (tables.smoothingCoefficient, bins);
    sse2.useKernel (EnvelopeSmoother::Kernel::sse2);
    avx2.useKernel (EnvelopeSmoother::Kernel::avx2);
    ASSERT_EQ (avx2.kernel(), EnvelopeSmoother::Kernel::avx2);

    for (unsigned seed = 1; seed <= 5; ++seed)
    {
        auto a = magnitudes (bins, seed), b = a;
        float* pa[1] = { a.data() };
        float* pb[1] = { b.data() };
        sse2.smooth (pa, pa, 1);
        avx2.smooth (pb, pb, 1);
        ASSERT_EQ (a, b) << "seed " << seed;
    }
}
