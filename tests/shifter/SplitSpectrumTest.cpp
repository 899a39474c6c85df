// SplitSpectrum: the two halves of a forward-transformed frame are bin k's
// real and imaginary parts (times 1 + i), and both start aligned for the
// four-wide loops.

#include "shifter/HartleyTransform.h"
#include "shifter/OwnedBuffer.h"
#include "shifter/SplitSpectrum.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

TEST (SplitSpectrum, HalvesHoldEachBinsRealAndImaginaryParts)
{
    // cos (2 pi k n / N) is DFT bin k = N/2, sin is -i N/2; the pairing holds
    // (1 + i) times that: (N/2, N/2) and (N/2, -N/2).
    constexpr double pi = 3.141592653589793;
    for (int n : { 2048, 4096, 8192 })
        for (int k : { 3, 100, n / 2 - 5 })
        {
            SCOPED_TRACE (testing::Message() << "N " << n << ", bin " << k);
            // rounding of the transform grows with N: a relative bound
            const float tolerance = 1e-4f * (float) n;
            OwnedBuffer<float> cosine (n), sine (n);
            for (int i = 0; i < n; ++i)
            {
                cosine[i] = (float) std::cos (2.0 * pi * k * i / n);
                sine[i] = (float) std::sin (2.0 * pi * k * i / n);
            }
            HartleyTransform transform (n);
            transform.forward (cosine);
            transform.forward (sine);

            const SplitSpectrum<const float> c (cosine, n / 2), s (sine, n / 2);
            EXPECT_NEAR (c.re[k], n / 2, tolerance);
            EXPECT_NEAR (c.im[k], n / 2, tolerance);
            EXPECT_NEAR (s.re[k], n / 2, tolerance);
            EXPECT_NEAR (s.im[k], -n / 2, tolerance);
            EXPECT_NEAR (c.re[k + 1], 0.0f, tolerance);
            EXPECT_NEAR (c.im[k - 1], 0.0f, tolerance);

            for (const float* half : { c.re, c.im })
                EXPECT_EQ (reinterpret_cast<std::uintptr_t> (half) % 16, 0u);
        }
}
