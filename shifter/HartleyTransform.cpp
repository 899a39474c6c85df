#include "shifter/HartleyTransform.h"
#include "shifter/Buffers.h"
#include "shifter/HartleyKernels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <xmmintrin.h>

using namespace hartleyKernels;

namespace
{
    // sqrt 2 and pi / 4 rounded to single precision; the tables are built from
    // exactly these values so every build gets the same twiddles.
    constexpr float sqrtTwoFloat = 1.4142135f;
    constexpr float quarterPi = 0.7853982f;

    // The exchange indices are signed 16-bit, so N may not exceed 2^15.
    [[maybe_unused]] constexpr int minSize = 4;
    [[maybe_unused]] constexpr int maxSize = 32768;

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

    // The first pass and the early stages run on blocks of this many samples
    // (4 times the quarter length of the last stage they include), four blocks at
    // once in 8 KB of stack: up to quarter length 64 after a radix-4 first pass and
    // 128 after a radix-8 one. Later stages have at least 127 general indices per
    // group and run four indices at a time. Measured best of 16/32, 64/128 and
    // 256/512 for N = 2048 .. 8192.
    constexpr int blockLengthAfterRadix4 = 256;
    constexpr int blockLengthAfterRadix8 = 512;
    constexpr int maxBlockLength = blockLengthAfterRadix8;

    // The tiled bit reversal needs one 4 x 4 tile: rows 2 bits, columns 2 bits.
    constexpr int minTiledSize = 16;

    // The AVX2 kernel moves blocks in and out by 8 x 8 tiles.
    constexpr int minWideBlockLength = 8;

    //==============================================================================
    // Four floats, one from each of four blocks, with the arithmetic of a float, so
    // the kernels below run on one block of floats or on four blocks at once with
    // the same operations in the same order.
    struct Vec4
    {
        static constexpr int lanes = 4;
        __m128 v;

        Vec4() = default;
        Vec4 (__m128 x) : v (x) {}
        explicit Vec4 (float x) : v (_mm_set1_ps (x)) {}

        static Vec4 load (const float* p) { return _mm_loadu_ps (p); }
        void store (float* p) const { _mm_storeu_ps (p, v); }
        Vec4 reversed() const { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
    };

    inline Vec4 operator+ (Vec4 a, Vec4 b) { return _mm_add_ps (a.v, b.v); }
    inline Vec4 operator- (Vec4 a, Vec4 b) { return _mm_sub_ps (a.v, b.v); }
    inline Vec4 operator* (Vec4 a, Vec4 b) { return _mm_mul_ps (a.v, b.v); }

    // transformBlock() on the four consecutive blocks at p, as one block of Vec4:
    // 4 x 4 tiles are transposed in, so lane b holds block b, and back out.
    inline void transformFourBlocks (float* p, int blockLength, int parity, const float* twiddles, float sqrtTwo) // [audio]
    {
        Vec4 w[maxBlockLength];

        for (int t = 0; t < blockLength; t += 4)
        {
            __m128 r0 = _mm_loadu_ps (p + t), r1 = _mm_loadu_ps (p + blockLength + t);
            __m128 r2 = _mm_loadu_ps (p + 2 * blockLength + t), r3 = _mm_loadu_ps (p + 3 * blockLength + t);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            w[t] = r0;
            w[t + 1] = r1;
            w[t + 2] = r2;
            w[t + 3] = r3;
        }

        transformBlock (w, blockLength, parity, twiddles, sqrtTwo);

        for (int t = 0; t < blockLength; t += 4)
        {
            __m128 r0 = w[t].v, r1 = w[t + 1].v, r2 = w[t + 2].v, r3 = w[t + 3].v;
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (p + t, r0);
            _mm_storeu_ps (p + blockLength + t, r1);
            _mm_storeu_ps (p + 2 * blockLength + t, r2);
            _mm_storeu_ps (p + 3 * blockLength + t, r3);
        }
    }

    //==============================================================================
    // The bit-reversal permutation, sixteen samples at a time. Writing a position
    // as [a][m][b], a and b two bits each, its reversal is [rev b][rev m][rev a]:
    // the 4 x 4 tile with middle bits m (rows a at stride N / 4, columns b) takes
    // the tile at rev m transposed, with rows and columns in the order 0 2 1 3.

    struct Tile
    {
        __m128 r0, r1, r2, r3;

        static Tile load (const float* p, int stride) // [audio]
        {
            Tile t { _mm_loadu_ps (p), _mm_loadu_ps (p + 2 * stride), _mm_loadu_ps (p + stride), _mm_loadu_ps (p + 3 * stride) };
            _MM_TRANSPOSE4_PS (t.r0, t.r1, t.r2, t.r3);
            return t;
        }

        void store (float* p, int stride) const // [audio]
        {
            _mm_storeu_ps (p, r0);
            _mm_storeu_ps (p + 2 * stride, r1);
            _mm_storeu_ps (p + stride, r2);
            _mm_storeu_ps (p + 3 * stride, r3);
        }
    };

    //==============================================================================
    // Four consecutive general indices at once, for the later stages.

    inline __m128 evens (__m128 a, __m128 b) { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)); }
    inline __m128 odds (__m128 a, __m128 b) { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)); }

    // The entries of four consecutive indices, one vector per column.
    struct Twiddles4
    {
        Vec4 columns[floatsPerEntry]; // c1 s1 c2 s2 c3 s3

        // Four six-float entries are six vectors t0..t5 holding (cos, sin) pairs of
        // the angle multiples 1 2 | 3 1 | 2 3 | 1 2 | 3 1 | 2 3 (entries 0 0 | 0 1 |
        // 1 1 | 2 2 | 2 3 | 3 3): gather each multiple's pairs, then split cosines
        // from sines.
        static Twiddles4 load (const float* entries) // [audio]
        {
            const __m128 t0 = _mm_loadu_ps (entries), t1 = _mm_loadu_ps (entries + 4);
            const __m128 t2 = _mm_loadu_ps (entries + 8), t3 = _mm_loadu_ps (entries + 12);
            const __m128 t4 = _mm_loadu_ps (entries + 16), t5 = _mm_loadu_ps (entries + 20);

            const __m128 single01 = _mm_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 1, 0));
            const __m128 single23 = _mm_shuffle_ps (t3, t4, _MM_SHUFFLE (3, 2, 1, 0));
            const __m128 double01 = _mm_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 3, 2));
            const __m128 double23 = _mm_shuffle_ps (t3, t5, _MM_SHUFFLE (1, 0, 3, 2));
            const __m128 triple01 = _mm_shuffle_ps (t1, t2, _MM_SHUFFLE (3, 2, 1, 0));
            const __m128 triple23 = _mm_shuffle_ps (t4, t5, _MM_SHUFFLE (3, 2, 1, 0));

            return { { evens (single01, single23), odds (single01, single23),
                       evens (double01, double23), odds (double01, double23),
                       evens (triple01, triple23), odds (triple01, triple23) } };
        }
    };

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
    freeBuffer (&wideTwiddles);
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
    wide = __builtin_cpu_supports ("avx2") != 0;

    try
    {
        buildTwiddles();
        buildWideTwiddles();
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

void HartleyTransform::buildWideTwiddles()
{
    wideTwiddles = allocArray<float> (twiddleCapacity (size, logParity) * floatsPerEntry);

    const float* entries = twiddles;
    float* wide = wideTwiddles;
    for (int e = logParity;; e += 2)
    {
        const int m = 1 << (e + 1);
        for (int i = firstWideIndex (m); i < m; i += wideLanes)
            for (int column = 0; column < floatsPerEntry; ++column)
                for (int lane = 0; lane < wideLanes; ++lane)
                    *wide++ = entries[(i + lane - 1) * floatsPerEntry + column];
        entries += (m - 1) * floatsPerEntry;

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

    // The first pass and the early stages, block by block (four or eight
    // blocks at once where there are enough), then the later stages over the
    // whole block. Eight blocks need blocks a quarter as long where N is
    // small, and at least eight samples long: the tiles are 8 x 8.
    int blockLength = std::min (size, logParity == 0 ? blockLengthAfterRadix4 : blockLengthAfterRadix8);
    while (wide && 8 * blockLength > size && blockLength / 4 >= minWideBlockLength)
        blockLength /= 4;

    if (wide && blockLength >= minWideBlockLength && size >= 8 * blockLength)
        for (int p = 0; p < size; p += 8 * blockLength)
            hartleyEightBlocksAvx2 (data + p, blockLength, logParity, twiddles, sqrtTwo);
    else if (size >= 4 * blockLength)
        for (int p = 0; p < size; p += 4 * blockLength)
            transformFourBlocks (data + p, blockLength, logParity, twiddles, sqrtTwo);
    else
        for (int p = 0; p < size; p += blockLength)
            transformBlock (data + p, blockLength, logParity, twiddles, sqrtTwo);

    const float* stageTwiddles = twiddles;
    const float* wideStageTwiddles = wideTwiddles;
    const auto nextStage = [&] (int quarter) // [audio]
    {
        const int m = quarter >> 1;
        stageTwiddles += (m - 1) * floatsPerEntry;
        wideStageTwiddles += (m - firstWideIndex (m)) / wideLanes * wideLanes * floatsPerEntry;
    };
    for (int quarter = 4 << logParity; 4 * quarter <= blockLength; quarter *= 4)
        nextStage (quarter);

    for (int quarter = blockLength; quarter < size; quarter *= 4)
    {
        if (wide)
            hartleyStageAvx2 (data, size, quarter, stageTwiddles, wideStageTwiddles, sqrtTwo);
        else
            radix4Stage (data, quarter, stageTwiddles);
        nextStage (quarter);
    }
}

void HartleyTransform::permute (float* data) const
{
    // The same permutation as the exchange list, data[p] <-> data[rev p], done by
    // tiles (see Tile) where the block has at least one 4 x 4 tile.
    if (size < minTiledSize)
    {
        for (int p = 0; p < swapCount; ++p)
            std::swap (data[swapPairs[p].i], data[swapPairs[p].j]);
        return;
    }

    const int stride = size >> 2;
    const int tiles = size >> 4;
    int mirror = 0; // m bit-reversed over log2 (tiles) bits, advanced like the exchange list's j

    for (int m = 0; m < tiles; ++m)
    {
        if (m > 0)
        {
            int bit = tiles >> 1;
            mirror ^= bit;
            while ((mirror & bit) == 0 && bit > 1)
            {
                bit >>= 1;
                mirror ^= bit;
            }
        }

        if (m < mirror)
        {
            const auto here = Tile::load (data + 4 * m, stride);
            Tile::load (data + 4 * mirror, stride).store (data + 4 * m, stride);
            here.store (data + 4 * mirror, stride);
        }
        else if (m == mirror)
        {
            Tile::load (data + 4 * m, stride).store (data + 4 * m, stride);
        }
    }
}

void HartleyTransform::radix4Stage (float* data, int quarter, const float* stageTwiddles) const
{
    const int k1 = quarter;
    const int kx = k1 >> 1;
    const int groupLength = 4 * k1;

    // Indices 0 and kx, and the first (kx - 1) mod 4 general indices, one at a time;
    // the remaining general indices four at a time, each twiddle load shared by
    // every group of the stage.
    const int firstVectorIndex = 1 + ((kx - 1) & 3);

    for (int g = 0; g < size; g += groupLength)
    {
        endButterflies (data + g, k1, sqrtTwo);
        for (int i = 1; i < firstVectorIndex; ++i)
            butterfly (data + g, k1, i, stageTwiddles + (i - 1) * floatsPerEntry);
    }

    for (int i = firstVectorIndex; i < kx; i += 4)
    {
        const auto t = Twiddles4::load (stageTwiddles + (i - 1) * floatsPerEntry);
        for (int g = 0; g < size; g += groupLength)
            butterflyRun (data + g, k1, i, t.columns);
    }
}
