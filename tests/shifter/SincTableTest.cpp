// SincTable: reading a band-limited signal between its samples.

#include "shifter/SincTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr SincTable::Kernel kernels[] = { SincTable::Kernel::sse2, SincTable::Kernel::avx2 };

    // The value the taps read at i + t from x, as the stretched analysis reads it.
    float readAt (const SincTable& sinc, const std::vector<float>& x, int i, float t)
    {
        alignas (16) float taps[SincTable::taps];
        sinc.tapsAt (t, taps);
        return SincTable::apply (taps, x.data() + i - (SincTable::halfTaps - 1));
    }

    // Four reads of one signal through readFour, as OutputRings reads: x at
    // i[k] + t[k] in out[k].
    void readFourAt (const SincTable& sinc, const std::vector<float>& x, const int* i, const float* t, float* out)
    {
        const float* const signals[4] = { x.data(), x.data(), x.data(), x.data() };
        int from[4];
        for (int k = 0; k < 4; ++k)
            from[k] = i[k] - (SincTable::halfTaps - 1);
        float read[16];
        sinc.readFour (signals, from, t, read);
        for (int k = 0; k < 4; ++k)
            out[k] = read[k];
    }

    constexpr SincTable::Width widths[] = { SincTable::Width::full, SincTable::Width::narrow, SincTable::Width::narrowest };

    const char* name (SincTable::Kernel kernel) { return kernel == SincTable::Kernel::avx2 ? "avx2" : "sse2"; }
    const char* name (SincTable::Width width)
    {
        return width == SincTable::Width::narrowest ? "narrowest" : width == SincTable::Width::narrow ? "narrow"
                                                                                                      : "full";
    }
}

TEST (SincTable, ReadsWholeSamplesExactly)
{
    std::vector<float> x (64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.37f * (float) i) * 1e3f + (float) i;
    for (auto width : widths)
    {
        SincTable sinc (width);
        for (int i = SincTable::halfTaps; i < 64 - SincTable::halfTaps; ++i)
            ASSERT_EQ (readAt (sinc, x, i, 0.0f), x[(size_t) i]) << "sample " << i;

        for (auto kernel : kernels)
        {
            SCOPED_TRACE (testing::Message() << name (kernel) << ", " << name (width));
            sinc.useKernel (kernel);
            for (int i = SincTable::halfTaps; i + 3 < 64 - SincTable::halfTaps; ++i)
            {
                const int at[4] = { i, i + 1, i + 2, i + 3 };
                const float t[4] = {};
                float out[4];
                readFourAt (sinc, x, at, t, out);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ (out[k], x[(size_t) (i + k)]) << "sample " << i + k;
            }
        }
    }
}

TEST (SincTable, ReadsABandLimitedSineBetweenItsSamples)
{
    // Sines across each table's pass band, read at fractions between the
    // tabled ones: the value of the sine itself there, within the kernel's
    // stop band (the images a read leaves): about -80 dB for the full table
    // up to 0.42 of the rate, -95 dB for the narrow one up to 0.36 (a frame
    // at ratio 1.39 and above) and for the narrowest up to 0.3 (1.67 and
    // above). Straight lines between the samples miss a sine at 0.4 of the
    // rate by up to 0.19 of its amplitude.
    struct Case
    {
        SincTable::Width width;
        double tolerance;
        std::vector<double> cycles;
    };
    const Case cases[] = { { SincTable::Width::full, 2e-4, { 0.01, 0.1, 0.25, 0.33, 0.4 } },
                           { SincTable::Width::narrow, 2e-5, { 0.01, 0.1, 0.25, 0.3, 0.36 } },
                           { SincTable::Width::narrowest, 2e-5, { 0.01, 0.1, 0.2, 0.25, 0.3 } } };
    for (const auto& c : cases)
    {
        SincTable sinc (c.width);
        for (double cycles : c.cycles)
        {
            SCOPED_TRACE (testing::Message() << name (c.width) << ", " << cycles << " cycles per sample");
            std::vector<float> x (256);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = (float) std::sin (twoPi * cycles * (double) i + 0.3);
            for (float t : { 0.001f, 0.1234f, 0.25f, 0.5f, 0.7071f, 0.999f })
                for (int i = 100; i < 110; ++i)
                {
                    const double expected = std::sin (twoPi * cycles * ((double) i + t) + 0.3);
                    ASSERT_NEAR (readAt (sinc, x, i, t), expected, c.tolerance) << "at " << i << " + " << t;
                    for (auto kernel : kernels)
                    {
                        sinc.useKernel (kernel);
                        const int at[4] = { i, i + 7, i - 5, i + 1 };
                        const float fractions[4] = { t, 0.5f * t, 0.0f, 1.0f - t };
                        float out[4];
                        readFourAt (sinc, x, at, fractions, out);
                        for (int k = 0; k < 4; ++k)
                        {
                            const double g = (double) at[k] + fractions[k];
                            ASSERT_NEAR (out[k], std::sin (twoPi * cycles * g + 0.3), c.tolerance) << name (kernel) << " at " << g;
                        }
                    }
                }
        }
    }
}

TEST (SincTable, KernelsReadFourSignalsAsTapsAndApplyDo)
{
    // Four different signals at four places each: the SSE2 kernel gives the
    // bits of tapsAt and applyFour; the AVX2 kernel sums in another order
    // and with fused multiply-adds, so it agrees to within the rounding of
    // 32 products of values up to 1 (taps summing to about 1).
    constexpr float roundingTolerance = 1e-6f;
    for (auto width : widths)
    {
        SCOPED_TRACE (name (width));
        SincTable sse2 (width), avx2 (width);
        sse2.useKernel (SincTable::Kernel::sse2);
        avx2.useKernel (SincTable::Kernel::avx2);
        ASSERT_EQ (sse2.kernel(), SincTable::Kernel::sse2);
        if (! SincTable::hasAvx2())
            GTEST_SKIP() << "no AVX2 and FMA here";
        ASSERT_EQ (avx2.kernel(), SincTable::Kernel::avx2);

        std::vector<float> x[4];
        for (int s = 0; s < 4; ++s)
            for (int j = 0; j < 200; ++j)
                x[s].push_back (std::sin (0.731f * (float) (j * (s + 1)) + (float) s) * std::cos (0.05f * (float) j));
        const float* const signals[4] = { x[0].data(), x[1].data(), x[2].data(), x[3].data() };

        const float fractions[] = { 0.0f, 1e-6f, 0.0039f, 0.25f, 0.5f, 0.61803f, 0.99999f };
        for (int start : { 0, 1, 37, 150 })
            for (float t0 : fractions)
            {
                SCOPED_TRACE (testing::Message() << "from " << start << " at " << t0);
                const int from[4] = { start, start + 3, start + 11, start + 2 };
                const float t[4] = { t0, 0.7f, t0 * 0.5f, 0.0f };
                float wide[16], plain[16];
                avx2.readFour (signals, from, t, wide);
                sse2.readFour (signals, from, t, plain);
                for (int k = 0; k < 4; ++k)
                {
                    alignas (16) float taps[SincTable::taps];
                    sse2.tapsAt (t[k], taps);
                    alignas (16) float one[4];
                    _mm_store_ps (one, SincTable::applyFour (taps, signals[0] + from[k], signals[1] + from[k], signals[2] + from[k], signals[3] + from[k]));
                    for (int s = 0; s < 4; ++s)
                    {
                        ASSERT_EQ (plain[4 * s + k], one[s]) << "signal " << s << ", read " << k;
                        ASSERT_NEAR (wide[4 * s + k], one[s], roundingTolerance) << "signal " << s << ", read " << k;
                    }
                }
            }
    }
}

TEST (SincTable, ReadsAlongASpanAsFourAtATime)
{
    // A span of reads at scattered places and fractions (whole samples too)
    // gives, read by read, the bits readFour gives with the same kernel: the
    // output rings read whole chunks of a frame at once. Spans of every
    // length (odd ones too) write their reads and nothing past them.
    std::vector<float> x[4];
    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 300; ++j)
            x[s].push_back (std::sin (0.417f * (float) (j * (s + 2)) + (float) s) * std::cos (0.031f * (float) j));
    const float* const signals[4] = { x[0].data(), x[1].data(), x[2].data(), x[3].data() };

    constexpr int longest = 23;
    int from[longest];
    float t[longest];
    for (int c = 0; c < longest; ++c)
    {
        from[c] = 7 + (c * 97) % 260;
        t[c] = c % 5 == 0 ? 0.0f : std::fmod (0.61803f * (float) (c * c + 1), 1.0f);
    }

    constexpr float untouched = -7.0f; // beyond any read of signals within +-1
    constexpr int margin = 8; // floats checked past the span's end
    for (int count : { 0, 1, 2, 3, 6, longest })
        for (auto width : widths)
            for (auto kernel : kernels)
            {
                SCOPED_TRACE (testing::Message() << name (kernel) << ", " << name (width) << ", " << count << " reads");
                SincTable sinc (width);
                sinc.useKernel (kernel);
                // (the places given less an offset the span adds back)
                constexpr int offset = 7;
                int lessOffset[longest];
                for (int c = 0; c < count; ++c)
                    lessOffset[c] = from[c] - offset;
                std::vector<float> span (4 * count + margin, untouched);
                sinc.readSpan (signals, lessOffset, offset, t, count, span.data());
                for (int c = 0; c + 4 <= count; c += 4)
                {
                    float four[16];
                    sinc.readFour (signals, from + c, t + c, four);
                    for (int k = 0; k < 4; ++k)
                        for (int s = 0; s < 4; ++s)
                            ASSERT_EQ (span[(size_t) (4 * (c + k) + s)], four[4 * s + k]) << "read " << c + k << ", signal " << s;
                }
                // the last reads, past the fours, against reads of their own
                for (int c = count - count % 4; c < count; ++c)
                {
                    const int one[4] = { from[c], from[c], from[c], from[c] };
                    const float at[4] = { t[c], t[c], t[c], t[c] };
                    float four[16];
                    sinc.readFour (signals, one, at, four);
                    for (int s = 0; s < 4; ++s)
                        ASSERT_EQ (span[(size_t) (4 * c + s)], four[4 * s]) << "read " << c << ", signal " << s;
                }
                for (int m = 0; m < margin; ++m)
                    ASSERT_EQ (span[(size_t) (4 * count + m)], untouched) << "past the span by " << m;
            }
}

TEST (SincTable, ReadsARingStretched)
{
    // Band-limited sines stored in two rings whose physical end falls inside
    // the read, read stretched under a window with the same taps: each value
    // is its sine at its place times the window, within the full table's
    // stop band (as in ReadsABandLimitedSineBetweenItsSamples), with either
    // kernel; the two kernels agree within the rounding of 32 products; and
    // a ring read alone gives the bits it gives read beside another.
    constexpr int ringSize = 256, from = 200, count = 64;
    constexpr double tolerance = 2e-4;
    constexpr float roundingTolerance = 1e-6f;
    std::vector<float> window (count);
    for (int j = 0; j < count; ++j)
        window[(size_t) j] = (float) (0.5 + 0.5 * std::sin (0.1 * j));

    struct Case
    {
        double cycles;
        float start, step;
    };
    const Case cases[] = { { 0.01, 20.0f, 0.75f }, { 0.25, 20.3f, 0.61803f }, { 0.4, 16.0f, 3.1f }, { 0.33, 40.25f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cycles << " cycles per sample, from " << c.start << " by " << c.step);
        // logical sample m (m from 0) at ring position (from + m) mod ringSize;
        // the second ring's sine at 0.8 times the first's frequency
        const double cycles[2] = { c.cycles, 0.8 * c.cycles };
        std::vector<float> ring[2];
        for (int r = 0; r < 2; ++r)
        {
            ring[r].resize (ringSize);
            for (int m = 0; m < ringSize; ++m)
                ring[r][(size_t) ((from + m) % ringSize)] = (float) std::sin (twoPi * cycles[r] * m + 0.3);
        }
        const float* const rings[2] = { ring[0].data(), ring[1].data() };

        std::vector<float> read[2][2], alone (count);
        for (int k = 0; k < 2; ++k)
        {
            SincTable sinc;
            sinc.useKernel (kernels[k]);
            if (sinc.kernel() != kernels[k])
                continue;
            for (auto& r : read[k])
                r.assign (count, 0.0f);
            float* const out[2] = { read[k][0].data(), read[k][1].data() };
            sinc.readStretched (rings, 2, ringSize - 1, from, c.start, c.step, window.data(), count, out);
            float* const second[1] = { alone.data() };
            sinc.readStretched (rings + 1, 1, ringSize - 1, from, c.start, c.step, window.data(), count, second);
            for (int j = 0; j < count; ++j)
            {
                const double g = (double) c.start + (double) j * (double) c.step;
                for (int r = 0; r < 2; ++r)
                    ASSERT_NEAR (read[k][r][(size_t) j], window[(size_t) j] * std::sin (twoPi * cycles[r] * g + 0.3), tolerance)
                        << name (kernels[k]) << ", ring " << r << ", value " << j;
                ASSERT_EQ (alone[(size_t) j], read[k][1][(size_t) j]) << name (kernels[k]) << ", value " << j;
            }
        }
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < count && ! read[1][r].empty(); ++j)
                ASSERT_NEAR (read[1][r][(size_t) j], read[0][r][(size_t) j], roundingTolerance) << "ring " << r << ", value " << j;
    }
}
