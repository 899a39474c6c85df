#pragma once

// HartleyTransform's butterflies, written once for any type T with the
// arithmetic of a float: one float, or one float from each of four or eight
// blocks at once, with the same operations in the same order. Each kernel's
// file includes this with its own T; everything here has internal linkage,
// so a kernel built for AVX2 never stands in for the SSE2 one.

namespace
{
    namespace hartleyKernels
    {
        // Six floats per twiddle entry: cos t, sin t, cos 2t, sin 2t, cos 3t, sin 3t.
        constexpr int floatsPerEntry = 6;

        // The AVX2 stage takes indices eight at a time from the first index
        // that leaves a whole number of eights below m (the stage's entries
        // plus one); those before it, one at a time.
        constexpr int wideLanes = 8;
        inline int firstWideIndex (int m) { return 1 + ((m - 1) & (wideLanes - 1)); }

        //==============================================================================
        // The first pass: radix 4 on groups of 4, or radix 8 on groups of 8 (s = sqrt 2).

        template <typename T>
        void firstPassRadix4 (T* x) // [audio]
        {
            const T s01 = x[0] + x[1], d01 = x[0] - x[1];
            const T s23 = x[2] + x[3], d23 = x[2] - x[3];
            x[0] = s01 + s23;
            x[1] = d01 + d23;
            x[2] = s01 - s23;
            x[3] = d01 - d23;
        }

        template <typename T>
        void firstPassRadix8 (T* x, T s) // [audio]
        {
            const T s01 = x[0] + x[1], d01 = x[0] - x[1];
            const T s23 = x[2] + x[3], d23 = x[2] - x[3];
            const T s45 = x[4] + x[5], d45 = x[4] - x[5];
            const T s67 = x[6] + x[7], d67 = x[6] - x[7];
            x[0] = (s01 + s23) + (s45 + s67);
            x[4] = (s01 + s23) - (s45 + s67);
            x[2] = (s01 - s23) + (s45 - s67);
            x[6] = (s01 - s23) - (s45 - s67);
            x[1] = (d01 + d23) + s * d45;
            x[5] = (d01 + d23) - s * d45;
            x[3] = (d01 - d23) + s * d67;
            x[7] = (d01 - d23) - s * d67;
        }

        //==============================================================================
        // Radix-4 butterflies. A stage with quarter length k1 combines, in each group of
        // 4 * k1 samples, the four quarters' index i with their mirrored index k1 - i.

        // Indices 0 and k1 / 2, which need no table entry.
        template <typename T>
        void endButterflies (T* x, int k1, T s) // [audio]
        {
            const T f0 = x[0], f1 = x[k1], f2 = x[2 * k1], f3 = x[3 * k1];
            x[0] = (f0 + f1) + (f2 + f3);
            x[k1] = (f0 - f1) + (f2 - f3);
            x[2 * k1] = (f0 + f1) - (f2 + f3);
            x[3 * k1] = (f0 - f1) - (f2 - f3);

            T* h = x + (k1 >> 1);
            const T h0 = h[0], h1 = h[k1], h2 = h[2 * k1], h3 = h[3 * k1];
            h[0] = (h0 + h1) + s * h2;
            h[k1] = (h0 - h1) + s * h3;
            h[2 * k1] = (h0 + h1) - s * h2;
            h[3 * k1] = (h0 - h1) - s * h3;
        }

        // General index i, 0 < i < k1 / 2, with its entry (c1, s1, c2, s2, c3, s3).
        // The quarter at k1 takes the double angle and the quarter at 2 k1 the single
        // one, as the bit-reversed order of the sub-transforms requires.
        template <typename T>
        void butterfly (T* x, int k1, int i, const float* t) // [audio]
        {
            const T c1 (t[0]), s1 (t[1]), c2 (t[2]), s2 (t[3]), c3 (t[4]), s3 (t[5]);

            const T a0 = x[i], a1 = x[k1 + i], a2 = x[2 * k1 + i], a3 = x[3 * k1 + i];
            const T b0 = x[k1 - i], b1 = x[2 * k1 - i], b2 = x[3 * k1 - i], b3 = x[4 * k1 - i];

            const T X1 = c2 * a1 + s2 * b1, Y1 = s2 * a1 - c2 * b1;
            const T X2 = c1 * a2 + s1 * b2, Y2 = s1 * a2 - c1 * b2;
            const T X3 = c3 * a3 + s3 * b3, Y3 = s3 * a3 - c3 * b3;

            x[i] = (a0 + X1) + (X2 + X3);
            x[2 * k1 + i] = (a0 + X1) - (X2 + X3);
            x[k1 + i] = (a0 - X1) - (Y2 - Y3);
            x[3 * k1 + i] = (a0 - X1) + (Y2 - Y3);
            x[k1 - i] = (b0 + Y1) + (X2 - X3);
            x[3 * k1 - i] = (b0 + Y1) - (X2 - X3);
            x[2 * k1 - i] = (b0 - Y1) + (Y2 + Y3);
            x[4 * k1 - i] = (b0 - Y1) - (Y2 + Y3);
        }

        // butterfly() for V::lanes consecutive general indices i .. at once,
        // with their entries in t (one V per column: c1 s1 c2 s2 c3 s3). The
        // mirrors run the other way, so those vectors are reversed after
        // loading and before storing. V: unaligned load and store, reversed,
        // and the arithmetic of a float.
        template <typename V>
        void butterflyRun (float* x, int k1, int i, const V* t) // [audio]
        {
            float* a = x + i;
            float* b = x + k1 - i - (V::lanes - 1);

            const V a0 = V::load (a), a1 = V::load (a + k1), a2 = V::load (a + 2 * k1), a3 = V::load (a + 3 * k1);
            const V b0 = V::load (b).reversed(), b1 = V::load (b + k1).reversed();
            const V b2 = V::load (b + 2 * k1).reversed(), b3 = V::load (b + 3 * k1).reversed();
            const V c1 = t[0], s1 = t[1], c2 = t[2], s2 = t[3], c3 = t[4], s3 = t[5];

            const V X1 = c2 * a1 + s2 * b1, Y1 = s2 * a1 - c2 * b1;
            const V X2 = c1 * a2 + s1 * b2, Y2 = s1 * a2 - c1 * b2;
            const V X3 = c3 * a3 + s3 * b3, Y3 = s3 * a3 - c3 * b3;

            const V aSum = a0 + X1, aDiff = a0 - X1;
            const V bSum = b0 + Y1, bDiff = b0 - Y1;
            const V sumX = X2 + X3, diffX = X2 - X3;
            const V sumY = Y2 + Y3, diffY = Y2 - Y3;

            (aSum + sumX).store (a);
            (aSum - sumX).store (a + 2 * k1);
            (aDiff - diffY).store (a + k1);
            (aDiff + diffY).store (a + 3 * k1);
            (bSum + diffX).reversed().store (b);
            (bSum - diffX).reversed().store (b + 2 * k1);
            (bDiff + sumY).reversed().store (b + k1);
            (bDiff - sumY).reversed().store (b + 3 * k1);
        }

        // The first pass and every stage whose group fits in one block of
        // `blockLength` samples.
        template <typename T>
        void transformBlock (T* x, int blockLength, int parity, const float* twiddles, float sqrtTwo) // [audio]
        {
            const T s (sqrtTwo);
            if (parity == 0)
                for (int g = 0; g < blockLength; g += 4)
                    firstPassRadix4 (x + g);
            else
                for (int g = 0; g < blockLength; g += 8)
                    firstPassRadix8 (x + g, s);

            for (int k1 = 4 << parity; 4 * k1 <= blockLength; k1 *= 4)
            {
                for (int g = 0; g < blockLength; g += 4 * k1)
                {
                    endButterflies (x + g, k1, s);
                    for (int i = 1; i < (k1 >> 1); ++i)
                        butterfly (x + g, k1, i, twiddles + (i - 1) * floatsPerEntry);
                }
                twiddles += ((k1 >> 1) - 1) * floatsPerEntry;
            }
        }
    }
}

// The AVX2 kernels (HartleyTransformAvx2.cpp), for processors that have it:
// the first pass and early stages on eight consecutive blocks of blockLength
// samples at once, and one later radix-4 stage eight indices at a time.
void hartleyEightBlocksAvx2 (float* p, int blockLength, int parity, const float* twiddles, float sqrtTwo); // [audio]
void hartleyStageAvx2 (float* data, int size, int quarter, const float* stageTwiddles, const float* wideStageTwiddles, float sqrtTwo); // [audio]
