// ShifterVoice under the conditions that used to break it: onsets after
// silence, non-finite input, long steady tones, formant shifts that read the
// upper spectrum, and the level of a tone over minutes.

#include "shifter/ShifterVoice.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"
#include "support/VoiceDriver.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int frameSize = 2048;
    constexpr float amplitude = 0.5f;
    // Ratio-1 level of a sine: its RMS times the voice's gain of about 1.04.
    const double nominalLevel = amplitude / std::sqrt (2.0) * 1.04;

    int samples (double seconds) { return (int) (seconds * sampleRate); }

    double levelDb (const std::vector<float>& x, int start, int length)
    {
        return audio::toDb (audio::rms (x, start, length) / nominalLevel);
    }

    // A steady tone whose ratio changes: the deepest level, in windows of two
    // periods of the lower output tone (at least 5 ms), relative to the lower of
    // the two steady levels, and the longest run of exact zeros, from just
    // before the change to three frames after it ends.
    struct Dip
    {
        double deepestDb = 0.0;
        int longestZeroRun = 0;
    };

    Dip measureDip (const std::vector<float>& out, int changeStart, int changeEnd, int frameSize, double toneHz, float lowerRatio)
    {
        const int steady = samples (0.2);
        const double lower = std::min (audio::rms (out, changeStart - steady, steady), audio::rms (out, (int) out.size() - steady, steady));
        const int window = std::max (samples (0.005), (int) (2.0 * sampleRate / (toneHz * lowerRatio)));
        Dip dip;
        int run = 0;
        for (int i = changeStart - window; i < changeEnd + 3 * frameSize; ++i)
        {
            run = out[(size_t) i] == 0.0f ? run + 1 : 0;
            dip.longestZeroRun = std::max (dip.longestZeroRun, run);
            if (i % 16 == 0)
                dip.deepestDb = std::min (dip.deepestDb, audio::toDb (audio::rms (out, i, window) / lower));
        }
        return dip;
    }
}

TEST (ShifterVoice, ToneAfterSilenceReachesItsSteadyLevelWithin100Ms)
{
    // Settled: from 100 ms after the onset the level is within this of the
    // ratio-1 level, and of the level at the end. A voice whose running phases
    // collapsed in the silence stays 6 to 27 dB down at some onset positions.
    constexpr double settledDb = 1.0;
    constexpr double toneHz = 880.0;
    constexpr int onsetPositions = 12;
    constexpr int positionStep = 23; // samples; 12 steps span a hop of N/8

    const int window = samples (0.05);
    for (float semitones : { -36.0f, -24.0f, -17.0f, -12.0f, -5.0f, 0.0f, 7.0f, 12.0f, 24.0f, 36.0f })
        for (int position = 0; position < onsetPositions; ++position)
        {
            SCOPED_TRACE (testing::Message() << semitones << " st, onset position " << position);
            const int onset = samples (0.3) + position * positionStep;
            auto input = signals::sine (samples (1.5), toneHz, sampleRate, amplitude);
            std::fill (input.begin(), input.begin() + onset, 0.0f);

            ShifterVoice v (frameSize, (float) sampleRate);
            const auto out = voice::run (v, input, voice::ratioFromSemitones (semitones));

            const double early = levelDb (out, onset + frameSize + samples (0.1), window);
            const double late = levelDb (out, (int) out.size() - window, window);
            EXPECT_NEAR (early, late, settledDb);
            EXPECT_NEAR (early, 0.0, settledDb);
        }
}

TEST (ShifterVoice, NonFiniteInputLeavesNoTrace)
{
    // A burst of non-finite samples must act exactly like silence: the output
    // equals that of the same tone with the burst zeroed, so it is finite and
    // back to normal N samples plus a hop after the burst, as silence is.
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
    const int burstStart = samples (0.5), burstLength = 300;

    for (float ratio : { 0.7f, 1.0f, 1.5f })
        for (float bad : values)
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio << ", burst of " << bad);
            auto tone = signals::harmonicTone (samples (1.5), 220.0, sampleRate, 10);
            auto poisoned = tone;
            for (int i = burstStart; i < burstStart + burstLength; ++i)
            {
                poisoned[(size_t) i] = bad;
                tone[(size_t) i] = 0.0f;
            }

            ShifterVoice clean (frameSize, (float) sampleRate), hit (frameSize, (float) sampleRate);
            const auto expected = voice::run (clean, tone, ratio, 1.2f);
            const auto out = voice::run (hit, poisoned, ratio, 1.2f);
            for (size_t i = 0; i < out.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out[i])) << "sample " << i;
                ASSERT_EQ (out[i], expected[i]) << "sample " << i;
            }
        }
}

TEST (ShifterVoice, HugeFiniteInputKeepsTheOutputFinite)
{
    auto input = signals::sine (samples (1.0), 440.0, sampleRate, amplitude);
    for (int i = samples (0.3); i < samples (0.31); ++i)
        input[(size_t) i] = (i % 2 == 0 ? 3e38f : -3e38f);

    for (float ratio : { 0.7f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (ratio);
        ShifterVoice v (frameSize, (float) sampleRate);
        const auto out = voice::run (v, input, ratio, 1.5f);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << "sample " << i;
    }
}

TEST (ShifterVoice, RatiosDownToTheClampLeaveTheVoiceWorking)
{
    // setRatios clamps to 1e-10 (a not-a-number gives it too): far below any
    // useful shift, but a step there from ratio 1, and back, must neither
    // crash nor leave anything behind. Once back at ratio 1, the tone returns
    // to its level.
    constexpr double settledDb = 1.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float tiny : { nan, 1e-10f, 1e-7f, 1e-5f })
    {
        SCOPED_TRACE (tiny);
        ShifterVoice v (frameSize, (float) sampleRate);
        const auto input = signals::sine (samples (3.0), 440.0, sampleRate, amplitude);
        const auto out = voice::runWith (v, input, [&] (size_t i)
                                         { return i >= (size_t) samples (0.5) && i < (size_t) samples (1.0) ? tiny : 1.0f; });
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << "sample " << i;
        EXPECT_NEAR (levelDb (out, samples (2.5), samples (0.5)), 0.0, settledDb);
    }
}

TEST (ShifterVoice, SteadyToneLevelHoldsWithinOneDecibelOverTenSeconds)
{
    constexpr double allowedSwingDb = 1.0;
    const int window = samples (0.05);
    const int settle = samples (1.0);

    for (float semitones : { -24.0f, -19.0f, -12.0f, -7.0f, -3.0f, 0.0f, 3.0f, 7.0f, 12.0f, 19.0f, 24.0f })
    {
        SCOPED_TRACE (testing::Message() << semitones << " st");
        ShifterVoice v (frameSize, (float) sampleRate);
        const auto out = voice::run (v, signals::sine (settle + samples (10.0), 523.25, sampleRate, amplitude), voice::ratioFromSemitones (semitones));

        std::vector<double> levels;
        for (int i = settle; i + window <= (int) out.size(); i += window)
            levels.push_back (levelDb (out, i, window));
        double mean = 0.0;
        for (double l : levels)
            mean += l / (double) levels.size();
        const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
        EXPECT_LT (*high - mean, allowedSwingDb);
        EXPECT_LT (mean - *low, allowedSwingDb);
    }
}

TEST (ShifterVoice, ToneLevelHoldsOverMinutes)
{
    // The running phasors are renormalised at every synthesis: a product of
    // analysed phasors, each unit only within the reciprocal estimate's
    // 3.7e-4, would otherwise drift the level by decibels within seconds. A
    // steady harmonic tone keeps its level of the first seconds, in whole
    // seconds (110 periods of the input), over two minutes.
    constexpr double allowedDriftDb = 0.1;
    constexpr int checks = 4;
    const int between = samples (30.0);
    const int second = samples (1.0);

    for (float ratio : { 0.7f, 1.5f })
    {
        SCOPED_TRACE (ratio);
        ShifterVoice v (frameSize, (float) sampleRate);
        const auto tone = signals::harmonicTone (between, 110.0, sampleRate, 40);
        const auto first = voice::run (v, tone, ratio);
        const double reference = audio::rms (first, 2 * second, second);
        for (int check = 1; check < checks; ++check)
        {
            const auto out = voice::run (v, tone, ratio);
            const double drift = audio::toDb (audio::rms (out, between - second, second) / reference);
            ASSERT_LT (std::abs (drift), allowedDriftDb) << "after " << (check + 1) * 30 << " s";
        }
    }
}

TEST (ShifterVoice, FormantShiftKeepsTheUpperBandLevel)
{
    // R = F = 2 on a tone with equal partials up to 20 kHz: the input's 6-10 kHz
    // partials move up to 12-20 kHz while the (flat) envelope stays where it was,
    // so they keep their level. The envelope there is read from bins above the
    // active ones, which must be measured, not left from older analyses.
    constexpr double allowedDb = 2.0;
    constexpr double fundamental = 150.0;
    constexpr float partialAmplitude = 0.004f;
    constexpr int partials = 133; // up to 19.95 kHz

    std::vector<float> tone ((size_t) samples (2.0), 0.0f);
    for (int h = 1; h <= partials; ++h)
    {
        const auto partial = signals::sine ((int) tone.size(), h * fundamental, sampleRate, partialAmplitude, 0.7 * h * h);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] += partial[i];
    }

    ShifterVoice v (frameSize, (float) sampleRate);
    const auto out = voice::run (v, tone, 2.0f, 2.0f);

    const int start = frameSize + samples (0.5), window = samples (0.5);
    double sumDb = 0.0;
    int count = 0;
    for (int h = (int) std::ceil (6000.0 / fundamental); h * fundamental < 10000.0; ++h, ++count)
    {
        const double in = audio::toneLevel (tone, start, window, h * fundamental, sampleRate);
        const double shifted = audio::toneLevel (out, start, window, 2.0 * h * fundamental, sampleRate);
        sumDb += audio::toDb (shifted / in);
    }
    EXPECT_NEAR (sumDb / count, 0.0, allowedDb);
}

TEST (ShifterVoice, RatioJumpsLeaveNoHoleAndNoDeepDip)
{
    // A steady tone; the ratio jumps once. The output level, in windows of two
    // periods of the lower output tone (at least 5 ms), never falls more than
    // 6 dB below the lower of the two steady levels, and never holds even two
    // exact zeros in a row. Small steps matter as much as large ones: the old and
    // new outputs are then nearly the same tone, and two such tones that meet out
    // of phase cancel or beat.
    constexpr double allowedDipDb = 6.0;
    constexpr int longestZeroRun = 1;
    struct Case
    {
        int frameSize;
        float from, to;
        double toneHz = 400.0;
    };
    std::vector<Case> cases = { { 2048, 10.0f, 1.0f }, { 8192, 16.0f, 1.0f }, { 2048, 4.0f, 1.0f }, { 4096, 16.0f, 0.25f }, { 8192, 0.5f, 16.0f }, { 8192, 2.0f, 0.71f } };
    const float ratios[] = { 16.0f, 10.0f, 4.0f, 2.0f, 1.41f, 1.0f, 0.71f, 0.5f, 0.25f, 0.1f };
    for (float from : ratios)
        for (float to : ratios)
            if (from != to)
                cases.push_back ({ 2048, from, to });
    for (int n : { 4096, 8192 })
        for (float from : { 16.0f, 2.0f, 1.0f, 0.71f, 0.1f })
            for (float to : { 10.0f, 1.41f, 1.0f, 0.5f, 0.25f })
                if (from != to)
                    cases.push_back ({ n, from, to });

    // Steps from a quarter of a semitone to three semitones, across ratio 1 both
    // ways and within each framing, on a low and a high tone (the higher the
    // tone, the faster two nearly equal tones drift apart).
    const std::pair<float, float> smallSteps[] = {
        { 1.05f, 0.97f }, { 0.97f, 1.05f }, { 1.0f, 1.02f }, { 1.02f, 1.0f }, { 0.99f, 1.01f }, { 1.01f, 0.99f }, { 1.0f, 1.0145f }, { 1.0f, 0.94f }, { 2.0f, 2.2f }, { 0.5f, 0.53f }, { 0.53f, 0.5f }, { 1.03f, 1.19f }
    };
    for (int n : { 2048, 4096, 8192 })
        for (const auto& step : smallSteps)
            for (double hz : { 150.0, 1000.0 })
                cases.push_back ({ n, step.first, step.second, hz });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.frameSize << ", ratio " << c.from << " -> " << c.to << ", " << c.toneHz << " Hz");
        const int jumpAt = samples (0.6) + 777;
        const auto tone = signals::sine (jumpAt + samples (0.5) + 3 * c.frameSize, c.toneHz, sampleRate, amplitude);
        ShifterVoice v (c.frameSize, (float) sampleRate);
        const auto out = voice::runWith (v, tone, [&] (size_t i)
                                         { return i < (size_t) jumpAt ? c.from : c.to; });

        const auto dip = measureDip (out, jumpAt, jumpAt, c.frameSize, c.toneHz, std::min (c.from, c.to));
        EXPECT_GT (dip.deepestDb, -allowedDipDb);
        EXPECT_LE (dip.longestZeroRun, longestZeroRun);
    }
}

TEST (ShifterVoice, RatioGlidesLeaveNoHoleAndNoDeepDip)
{
    // As for jumps, but the ratio glides linearly, as the wheels make it move:
    // glides slow enough to take the per-sample path and faster ones that are
    // bridged as jumps, up and down, above ratio 1 up to 8 (below the length
    // floor of N = 2048), below it down to 0.25, and across it. Frames
    // overlapping at an output position that read it at different ratios
    // would come out of phase and cancel there. Below ratio 1 the frames are
    // also analysed at different framings, which hold each partial at other
    // bins and in other shares of the two bands.
    constexpr double allowedDipDb = 6.0;
    constexpr int longestZeroRun = 1;
    struct Glide
    {
        float from, to;
    };
    const Glide glides[] = { { 1.0f, 2.0f }, { 2.0f, 1.0f }, { 1.06f, 1.5f }, { 1.5f, 1.06f }, { 1.0f, 8.0f }, { 8.0f, 1.0f }, { 1.0f, 0.5f }, { 0.5f, 1.0f }, { 0.25f, 0.5f }, { 0.5f, 0.25f }, { 0.9f, 1.1f }, { 1.1f, 0.9f }, { 0.5f, 2.0f } };
    for (int n : { 2048, 8192 })
        for (const auto& glide : glides)
            for (double ms : { 10.0, 30.0, 100.0, 300.0 })
                for (double hz : { 150.0, 1000.0 })
                {
                    SCOPED_TRACE (testing::Message() << "N " << n << ", ratio " << glide.from << " -> " << glide.to << " over " << ms << " ms, " << hz << " Hz");
                    const int start = samples (0.6) + 777;
                    const int length = samples (ms / 1000.0);
                    const auto tone = signals::sine (start + length + samples (0.5) + 3 * n, hz, sampleRate, amplitude);
                    ShifterVoice v (n, (float) sampleRate);
                    const auto out = voice::runWith (v, tone, [&] (size_t i)
                                                     {
                        const double done = std::clamp (((double) i - start) / length, 0.0, 1.0);
                        return (float) (glide.from + (glide.to - glide.from) * done); });

                    const auto dip = measureDip (out, start, start + length, n, hz, std::min (glide.from, glide.to));
                    EXPECT_GT (dip.deepestDb, -allowedDipDb);
                    EXPECT_LE (dip.longestZeroRun, longestZeroRun);
                }
}

TEST (ShifterVoice, RatioJumpsOnNoiseRaiseNoBurst)
{
    // Noise through one jump: the new frames' output, divided by the little
    // window weight they have just after the jump, must not take over so early
    // that their edges come out as a burst. The level in 5 ms windows stays
    // within this of the louder steady level (noise levels in 5 ms windows
    // scatter by about a decibel either way).
    constexpr double allowedRiseDb = 4.0;
    struct Case
    {
        int frameSize;
        float from, to;
    };
    std::vector<Case> cases;
    const std::pair<float, float> steps[] = { { 1.0f, 1.06f }, { 1.05f, 0.97f }, { 1.0f, 1.5f }, { 1.0f, 0.67f }, { 2.0f, 1.0f }, { 16.0f, 1.0f } };
    for (int n : { 2048, 4096, 8192 })
        for (const auto& step : steps)
            cases.push_back ({ n, step.first, step.second });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.frameSize << ", ratio " << c.from << " -> " << c.to);
        const int jumpAt = samples (0.6) + 777;
        const auto noise = signals::noise (jumpAt + samples (0.5) + 3 * c.frameSize, 7, amplitude);
        ShifterVoice v (c.frameSize, (float) sampleRate);
        const auto out = voice::runWith (v, noise, [&] (size_t i)
                                         { return i < (size_t) jumpAt ? c.from : c.to; });

        const int steady = samples (0.2);
        const double louder = std::max (audio::rms (out, jumpAt - steady, steady), audio::rms (out, (int) out.size() - steady, steady));
        const int window = samples (0.005);
        double highest = -std::numeric_limits<double>::infinity();
        for (int i = jumpAt; i < jumpAt + 3 * c.frameSize; i += 16)
            highest = std::max (highest, audio::toDb (audio::rms (out, i, window) / louder));
        EXPECT_LT (highest, allowedRiseDb);
    }
}
