/*
 * transformInPlace reorders the samples with the exchange list, runs one first pass over groups of
 * four or eight, then radix-4 stages whose span k1 grows fourfold while 4·k1 fits the size, each
 * stage reading its own run of twiddle entries. forward applies exchangeHalves after that and
 * inverse applies it before. Every function only reads the HartleyTransform's tables, so one
 * transform serves any number of calls, and no scaling is applied anywhere.
 */
#pragma once

// The plain scalar twin of HartleyTransform's four-wide loops: the textbook
// radix-4 decimation-in-time fast Hartley transform, one sample at a time, on
// the transform's own tables (exchange list, twiddles, first-pass kind). The
// four-wide code does the same operations in the same order lane by lane, so
// the two agree bit for bit.

#include "shifter/HartleyTransform.h"

#include <utility>

namespace scalarHartley
{
    inline void firstPass (const HartleyTransform& t, float* data)
    {
        const float s = t.sqrtTwo;
        // Groups of four when logParity is 0, otherwise eight; in both cases the radix-4 stages in
        // transformInPlace then cover the remaining factors of four.
        for (int g = 0; g < t.size; g += 4 << t.logParity)
        {
            float* x = data + g;
            const float s01 = x[0] + x[1], d01 = x[0] - x[1];
            const float s23 = x[2] + x[3], d23 = x[2] - x[3];
            if (t.logParity == 0)
            {
                x[0] = s01 + s23;
                x[1] = d01 + d23;
                x[2] = s01 - s23;
                x[3] = d01 - d23;
                continue;
            }
            const float s45 = x[4] + x[5], d45 = x[4] - x[5];
            const float s67 = x[6] + x[7], d67 = x[6] - x[7];
            x[0] = (s01 + s23) + (s45 + s67);
            x[4] = (s01 + s23) - (s45 + s67);
            x[2] = (s01 - s23) + (s45 - s67);
            x[6] = (s01 - s23) - (s45 - s67);
            // The odd outputs combine the differences of the first four with d45 and d67 weighted
            // by s, while the even outputs use only sums and differences of the pair sums.
            x[1] = (d01 + d23) + s * d45;
            x[5] = (d01 + d23) - s * d45;
            x[3] = (d01 - d23) + s * d67;
            x[7] = (d01 - d23) - s * d67;
        }
    }

    inline void radix4Stage (const HartleyTransform& t, float* data, int k1, const float* entries)
    {
        const float s = t.sqrtTwo;
        // Index 0 and kx need no table entries, since their butterflies use only ±1 and s. The
        // loop handles each i from 1 to kx−1 together with its mirror k1−i, which covers the rest
        // of each quarter.
        const int kx = k1 / 2;
        for (int g = 0; g < t.size; g += 4 * k1)
        {
            float* x = data + g;
            const float f0 = x[0], f1 = x[k1], f2 = x[2 * k1], f3 = x[3 * k1];
            x[0] = (f0 + f1) + (f2 + f3);
            x[k1] = (f0 - f1) + (f2 - f3);
            x[2 * k1] = (f0 + f1) - (f2 + f3);
            x[3 * k1] = (f0 - f1) - (f2 - f3);

            const float h0 = x[kx], h1 = x[kx + k1], h2 = x[kx + 2 * k1], h3 = x[kx + 3 * k1];
            x[kx] = (h0 + h1) + s * h2;
            x[kx + k1] = (h0 - h1) + s * h3;
            x[kx + 2 * k1] = (h0 + h1) - s * h2;
            x[kx + 3 * k1] = (h0 - h1) - s * h3;

            for (int i = 1; i < kx; ++i)
            {
                // Each index i takes six values starting at 6(i−1), so a stage's run is 6(kx−1)
                // long, matching the step in transformInPlace. The second pair weights the k1
                // quarter and the first pair the 2·k1 quarter.
                const float* e = entries + 6 * (i - 1);
                const float c1 = e[0], s1 = e[1], c2 = e[2], s2 = e[3], c3 = e[4], s3 = e[5];
                const float a0 = x[i], a1 = x[k1 + i], a2 = x[2 * k1 + i], a3 = x[3 * k1 + i];
                // The Hartley butterfly mixes each index with its mirror in the same quarter, so
                // the b values at k1−i are read alongside the a values and written back in the
                // same pass.
                const float b0 = x[k1 - i], b1 = x[2 * k1 - i], b2 = x[3 * k1 - i], b3 = x[4 * k1 - i];
                const float X1 = c2 * a1 + s2 * b1, Y1 = s2 * a1 - c2 * b1;
                const float X2 = c1 * a2 + s1 * b2, Y2 = s1 * a2 - c1 * b2;
                const float X3 = c3 * a3 + s3 * b3, Y3 = s3 * a3 - c3 * b3;
                x[i] = (a0 + X1) + (X2 + X3);
                x[2 * k1 + i] = (a0 + X1) - (X2 + X3);
                x[k1 + i] = (a0 - X1) - (Y2 - Y3);
                x[3 * k1 + i] = (a0 - X1) + (Y2 - Y3);
                x[k1 - i] = (b0 + Y1) + (X2 - X3);
                x[3 * k1 - i] = (b0 + Y1) - (X2 - X3);
                x[2 * k1 - i] = (b0 - Y1) + (Y2 + Y3);
                x[4 * k1 - i] = (b0 - Y1) - (Y2 + Y3);
            }
        }
    }

    inline void transformInPlace (const HartleyTransform& t, float* data)
    {
        // The reordering runs before any arithmetic, putting the samples where the in-place passes
        // expect them.
        for (int p = 0; p < t.swapCount; ++p)
            std::swap (data[t.swapPairs[p].i], data[t.swapPairs[p].j]);

        firstPass (t, data);

        const float* entries = t.twiddles;
        // Example: size 64 with logParity 0 runs stages k1 = 4 and 16 and stops at 64, since 256 >
        // 64; the entries advance by 6 and then 42. Size 32 with logParity 1 runs only k1 = 8.
        for (int k1 = 4 << t.logParity; 4 * k1 <= t.size; k1 *= 4)
        {
            radix4Stage (t, data, k1, entries);
            entries += 6 * (k1 / 2 - 1);
        }
    }

    inline void exchangeHalves (const HartleyTransform& t, float* data)
    {
        // Pairs size−j with size/2+j for j = 1 … size/4−1; for size 16 that is (15,9), (14,10),
        // (13,11). The two index ranges never overlap, so running the swaps twice restores the
        // data.
        for (int j = 1; j < t.size / 4; ++j)
            std::swap (data[t.size - j], data[t.size / 2 + j]);
    }

    inline void forward (const HartleyTransform& t, float* data)
    {
        transformInPlace (t, data);
        exchangeHalves (t, data);
    }

    inline void inverse (const HartleyTransform& t, float* data)
    {
        // Exchanging first undoes the arrangement forward leaves after its passes, before the
        // transform runs again.
        exchangeHalves (t, data);
        transformInPlace (t, data);
    }
}
