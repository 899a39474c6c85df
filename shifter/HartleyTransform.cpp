#include "shifter/HartleyTransform.h"
#include "shifter/Buffers.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace
{
    // sqrt 2 and pi / 4 rounded to single precision; the tables are built from
    // exactly these values so every build gets the same twiddles.
    constexpr float sqrtTwoFloat = 1.4142135f;
    constexpr float quarterPi = 0.7853982f;

    // Six floats per twiddle entry: cos t, sin t, cos 2t, sin 2t, cos 3t, sin 3t.
    constexpr int floatsPerEntry = 6;

    // The exchange indices are signed 16-bit, so N may not exceed 2^15.
    constexpr int minSize = 4;
    constexpr int maxSize = 32768;

    // The radix-4 stages stop at the one whose group (4 quarters) spans the block;
    // the table holds stages up to quarter length N / 4, i.e. exponent e with 16 * 2^e = N.
    constexpr int lastTableStageFactor = 16;

    // Smallest e >= 0 with 2^e >= n.
    int ceilLog2 (int n)
    {
        int e = 0;
        while ((1 << e) < n)
            ++e;
        return e;
    }

    // Number of twiddle entries to allocate: room for m + 1 per stage plus two.
    int twiddleCapacity (int n, int parity)
    {
        int entries = 2;
        for (int e = parity;; e += 2)
        {
            entries += (1 << (e + 1)) + 1;
            if ((lastTableStageFactor << e) >= n)
                break;
        }
        return entries;
    }
}

//==============================================================================
// Set-up (may allocate)

HartleyTransform::HartleyTransform (int n)
{
    init (n);
}

HartleyTransform::~HartleyTransform()
{
    freeTables();
}

void HartleyTransform::freeTables()
{
    freeBuffer (&twiddles);
    freeBuffer (&swapPairs);
    swapCount = 0;
}

void HartleyTransform::init (int n)
{
    assert (n >= minSize && n <= maxSize && (n & (n - 1)) == 0);
    freeTables();

    size = n;
    halfSize = n >> 1;
    sqrtTwo = sqrtTwoFloat;
    logParity = ceilLog2 (n) % 2;

    try
    {
        buildTwiddles();
        buildSwapPairs();
    }
    catch (...)
    {
        freeTables();
        throw;
    }
}

void HartleyTransform::buildTwiddles()
{
    twiddles = allocArray<float> (twiddleCapacity (size, logParity) * floatsPerEntry);

    // Stage e serves the radix-4 pass with quarter length k1 = 2^(e+2): its entry v
    // holds angle t = v * pi / (2 * k1), v = 1 .. m - 1 with m = 2^(e+1) = k1 / 2.
    // Products, cosines and sines all in single precision.
    float* entry = twiddles;
    for (int e = logParity;; e += 2)
    {
        const int m = 1 << (e + 1);
        const float r = quarterPi / (float) m;
        const float r2 = r + r;
        const float r3 = r * 3.0f;

        for (float v = 1.0f; v < (float) m; v += 1.0f)
        {
            entry[0] = std::cos (v * r);
            entry[1] = std::sin (v * r);
            entry[2] = std::cos (v * r2);
            entry[3] = std::sin (v * r2);
            entry[4] = std::cos (v * r3);
            entry[5] = std::sin (v * r3);
            entry += floatsPerEntry;
        }

        if ((lastTableStageFactor << e) >= size)
            break;
    }
}

void HartleyTransform::buildSwapPairs()
{
    swapPairs = allocArray<SwapPair> (size + 2);

    // j runs as the bit reversal of i over log2 N bits: add one at the top bit and
    // carry downwards.
    int j = 0;
    for (int i = 1; i < size; ++i)
    {
        int bit = halfSize;
        j ^= bit;
        while ((j & bit) == 0 && bit > 1)
        {
            bit >>= 1;
            j ^= bit;
        }

        if (i > j)
        {
            swapPairs[swapCount].i = (std::int16_t) i;
            swapPairs[swapCount].j = (std::int16_t) j;
            ++swapCount;
        }
    }
}

//==============================================================================
// Audio thread

void HartleyTransform::forward (float* data) const
{
    transformInPlace (data);
    exchangeHalves (data);
}

void HartleyTransform::inverse (float* data) const
{
    exchangeHalves (data);
    transformInPlace (data);
}

void HartleyTransform::exchangeHalves (float* data) const
{
    // H[N/2 + j] <-> H[N - j] for j = 1 .. N/4 - 1; j = 0 and j = N/4 already sit
    // where the (H[k], H[N - k]) pairing wants them.
    const int quarter = size >> 2;
    for (int j = 1; j < quarter; ++j)
        std::swap (data[size - j], data[halfSize + j]);
}

void HartleyTransform::transformInPlace (float* data) const
{
    permute (data);
    firstPass (data);

    const float* stageTwiddles = twiddles;
    for (int k = logParity + 2; (4 << k) <= size; k += 2)
    {
        const int quarter = 1 << k;
        radix4Stage (data, quarter, stageTwiddles);
        stageTwiddles += ((quarter >> 1) - 1) * floatsPerEntry;
    }
}

void HartleyTransform::permute (float* data) const
{
    for (int p = 0; p < swapCount; ++p)
        std::swap (data[swapPairs[p].i], data[swapPairs[p].j]);
}

void HartleyTransform::firstPass (float* data) const
{
    const float s = sqrtTwo;

    if (logParity == 0)
    {
        for (int g = 0; g < size; g += 4)
        {
            float* x = data + g;
            const float s01 = x[0] + x[1], d01 = x[0] - x[1];
            const float s23 = x[2] + x[3], d23 = x[2] - x[3];
            x[0] = s01 + s23;
            x[1] = d01 + d23;
            x[2] = s01 - s23;
            x[3] = d01 - d23;
        }
        return;
    }

    for (int g = 0; g < size; g += 8)
    {
        float* x = data + g;
        const float s01 = x[0] + x[1], d01 = x[0] - x[1];
        const float s23 = x[2] + x[3], d23 = x[2] - x[3];
        const float s45 = x[4] + x[5], d45 = x[4] - x[5];
        const float s67 = x[6] + x[7], d67 = x[6] - x[7];
        x[0] = (s01 + s23) + (s45 + s67);
        x[4] = (s01 + s23) - (s45 + s67);
        x[2] = (s01 - s23) + (s45 - s67);
        x[6] = (s01 - s23) - (s45 - s67);
        x[1] = (d01 + d23) + s * d45;
        x[5] = (d01 + d23) - s * d45;
        x[3] = (d01 - d23) + s * d67;
        x[7] = (d01 - d23) - s * d67;
    }
}

void HartleyTransform::radix4Stage (float* data, int quarter, const float* stageTwiddles) const
{
    const int k1 = quarter;
    const int kx = k1 >> 1;
    const float s = sqrtTwo;

    for (int g = 0; g < size; g += 4 * k1)
    {
        float* x = data + g;

        {
            const float f0 = x[0], f1 = x[k1], f2 = x[2 * k1], f3 = x[3 * k1];
            x[0] = (f0 + f1) + (f2 + f3);
            x[k1] = (f0 - f1) + (f2 - f3);
            x[2 * k1] = (f0 + f1) - (f2 + f3);
            x[3 * k1] = (f0 - f1) - (f2 - f3);
        }
        {
            float* h = x + kx;
            const float h0 = h[0], h1 = h[k1], h2 = h[2 * k1], h3 = h[3 * k1];
            h[0] = (h0 + h1) + s * h2;
            h[k1] = (h0 - h1) + s * h3;
            h[2 * k1] = (h0 + h1) - s * h2;
            h[3 * k1] = (h0 - h1) - s * h3;
        }

        for (int i = 1; i < kx; ++i)
        {
            const float* t = stageTwiddles + (i - 1) * floatsPerEntry;
            const float c1 = t[0], s1 = t[1], c2 = t[2], s2 = t[3], c3 = t[4], s3 = t[5];

            const float a0 = x[i], a1 = x[k1 + i], a2 = x[2 * k1 + i], a3 = x[3 * k1 + i];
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
