// ShifterVoice on real signals: delay and gain at ratio 1, silence, channel
// symmetry, formant-only shifts, realised pitch and the allocation-free run.

#include "shifter/ShifterVoice.h"
#include "support/AllocationCounter.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"
#include "support/VoiceDriver.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;

    // Ratio 1 scales by 0.26 times the overlap-added window sum, about 4 at a hop
    // of N/8; the discrete windows put the sum within a few tenths of a percent.
    constexpr double expectedGain = 1.04;
    // The tolerance is absolute: a peak anywhere from 1.035 to 1.045 passes.
    constexpr double gainTolerance = 0.005;

    // The shortest pitch error the ear notices on a sustained tone is a few cents;
    // the delivered fundamental must be within one of the requested ratio.
    constexpr double pitchToleranceCents = 1.0;
}

// A single unit impulse has to come out as one peak exactly n samples later. The position 3n/16+5
// (389 at n = 2048) sits off the N/8 hop grid, so the exact delay is also checked between hop
// boundaries.
TEST (ShifterVoice, RatioOneDelaysAnImpulseByExactlyNAndScalesIt)
{
    for (int n : { 2048, 4096, 8192 })
        for (int position : { 0, 1, 100, 3 * n / 16 + 5 })
        {
            SCOPED_TRACE (testing::Message() << "N " << n << " impulse at " << position);
            ShifterVoice v (n, (float) sampleRate);
            const auto out = voice::run (v, signals::impulse (3 * n, position), 1.0f);

            // The peak is searched by magnitude. The strict comparison keeps the earliest sample
            // when two are equally large.
            size_t peakAt = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (std::abs (out[i]) > std::abs (out[peakAt]))
                    peakAt = i;
            EXPECT_EQ ((int) peakAt, position + n);
            EXPECT_NEAR (out[peakAt], expectedGain, gainTolerance);
        }
}

// At ratio 1 the output must match the input shifted by n and scaled by expectedGain, with the
// leftover error at least 40 dB below the signal.
TEST (ShifterVoice, RatioOneReconstructsTheInputWithFortyDecibelsSnr)
{
    constexpr double minSnrDb = 40.0;
    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    // The length is fixed at 40960 samples for every n, so at n = 4096 the signal covers only ten
    // frames.
    const int length = 20 * 2048;
    const Case cases[] = {
        { "sine 1 kHz", signals::sine (length, 1000.0, sampleRate) },
        { "harmonic 110 Hz", signals::harmonicTone (length, 110.0, sampleRate, 30) },
        { "chirp", signals::chirp (length, 50.0, 15000.0, sampleRate) },
    };

    for (int n : { 2048, 4096 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", N " << n);
            ShifterVoice v (n, (float) sampleRate);
            const auto out = voice::run (v, c.signal, 1.0f);

            // Compare after the first frames have filled the overlap.
            const int skip = 2 * n;
            const std::vector<float> reference (c.signal.begin() + skip, c.signal.end() - n);
            const std::vector<float> delayed (out.begin() + skip + n, out.end());
            // The error is scaled by expectedGain, so the level change at ratio 1 is not counted
            // as error.
            const double error = audio::rmsError (delayed, reference, expectedGain);
            EXPECT_GT (audio::toDb (audio::rms (reference) * expectedGain / error), minSnrDb);
        }
}

TEST (ShifterVoice, SilenceInGivesExactZerosOut)
{
    struct Case
    {
        float ratio, formant;
    };
    // The cases include extreme ratios (0.07, 20) and formant factors with ratio 1. The
    // exact-equality check means any nonzero residue in any of them fails.
    const Case cases[] = { { 1.0f, 1.0f }, { 0.5f, 1.0f }, { 2.0f, 1.0f }, { 0.07f, 1.0f }, { 20.0f, 1.0f }, { 1.0f, 1.7f }, { 0.8f, 0.6f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << " formant " << c.formant);
        ShifterVoice v (2048, (float) sampleRate);
        const auto out = voice::run (v, std::vector<float> (20000, 0.0f), c.ratio, c.formant);
        // ASSERT stops each case at its first nonzero sample and reports only that one.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << "sample " << i;
    }
}

TEST (ShifterVoice, IdenticalChannelsStayIdentical)
{
    // Both channels get the same noise vector. The voice runs on its own for each ratio and
    // formant case.
    const auto noise = signals::noise (30000, 11);
    for (float ratio : { 0.7f, 1.0f, 1.5f })
        for (float formant : { 1.0f, 1.3f })
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio << " formant " << formant);
            ShifterVoice v (2048, (float) sampleRate);
            std::vector<float> left, right;
            voice::runStereo (v, noise, noise, left, right, ratio, formant);
            // Equality is bit for bit, so both channels must go through the same arithmetic in the
            // same order.
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_EQ (left[i], right[i]) << "sample " << i;
            // This level check stops the test from passing on two channels that are both silent.
            EXPECT_GT (audio::rms (left, 10000), 0.01);
        }
}

TEST (ShifterVoice, FormantShiftAloneKeepsHarmonicsInPlace)
{
    // A 200 Hz tone with a strong second harmonic: moving the envelope must change
    // the harmonics' levels but neither move them nor add partials between them.
    constexpr double fundamental = 200.0;
    constexpr double levelChangeDb = 1.0;
    constexpr double betweenBelowDb = -30.0;

    const int length = (int) sampleRate * 2;
    const auto tone = signals::harmonicTone (length, fundamental, sampleRate, 20);
    ShifterVoice plain (2048, (float) sampleRate), shifted (2048, (float) sampleRate);
    const auto reference = voice::run (plain, tone, 1.0f, 1.0f);
    const auto out = voice::run (shifted, tone, 1.0f, 1.6f);

    // start = 48000 and window = 47999 cover the second half of the 2 s tone, after the voice's
    // delay and onset.
    const int start = length / 2, window = length / 2 - 1;
    double largestChange = 0.0;
    for (int h = 1; h <= 6; ++h)
    {
        SCOPED_TRACE (h);
        const double hz = h * fundamental;
        const double found = audio::dominantFrequency (out, start, window, hz, sampleRate, 50.0);
        EXPECT_NEAR (audio::cents (found, hz), 0.0, pitchToleranceCents);

        const double level = audio::toneLevel (out, start, window, hz, sampleRate);
        // This keeps the largest absolute level change, in dB, of the six harmonics against the
        // formant-1 run. The check after the loop needs only one harmonic to have moved more than
        // 1 dB.
        largestChange = std::max (largestChange, std::abs (audio::toDb (level / audio::toneLevel (reference, start, window, hz, sampleRate))));
        // The probe sits midway between partials, for example 300 Hz for h = 1, where a partial
        // added by the envelope shift would show up.
        const double between = audio::toneLevel (out, start, window, hz + fundamental / 2, sampleRate);
        EXPECT_LT (audio::toDb (between / level), betweenBelowDb);
    }
    EXPECT_GT (largestChange, levelChangeDb) << "the formant factor changed nothing";
}

TEST (ShifterVoice, DeliversTheRequestedPitchWithinOneCent)
{
    struct Case
    {
        int frameSize;
        float semitones;
    };
    const Case cases[] = {
        { 2048, -24.0f },
        { 2048, -19.0f },
        { 2048, -12.0f },
        { 2048, -7.0f },
        { 2048, -1.0f },
        { 2048, 1.0f },
        { 2048, 5.0f },
        { 2048, 12.0f },
        { 2048, 17.0f },
        { 2048, 24.0f },
        { 4096, -24.0f },
        { 4096, -12.0f },
        { 4096, 7.0f },
        { 4096, 24.0f },
        { 8192, -24.0f },
        { 8192, -12.0f },
        { 8192, 12.0f },
        { 8192, 24.0f },
    };
    constexpr double inputHz = 300.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.frameSize << ", " << c.semitones << " st");
        ShifterVoice v (c.frameSize, (float) sampleRate);
        const float ratio = voice::ratioFromSemitones (c.semitones);
        const auto out = voice::run (v, signals::sine ((int) sampleRate * 2, inputHz, sampleRate), ratio);

        // The expected pitch comes from the same float ratio that was passed to the voice, so only
        // the voice's realised pitch is measured.
        const double expected = inputHz * ratio;
        // The measurement window is samples 48000 to 71999 of the 2 s output.
        const int start = (int) sampleRate, window = (int) sampleRate / 2;
        const double found = audio::dominantFrequency (out, start, window, expected, sampleRate, 50.0);
        EXPECT_NEAR (audio::cents (found, expected), 0.0, pitchToleranceCents);
    }
}

TEST (ShifterVoice, ProcessFrameNeverAllocates)
{
    ShifterVoice v (2048, (float) sampleRate);
    const auto left = signals::noise (200000, 3), right = signals::chirp (200000, 40.0, 12000.0, sampleRate);

    // The voice and both input signals are built before the counting scope opens. Only what
    // happens inside the loop is counted.
    AllocationCounter::Scope scope;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Glides, jumps across the whole range, formant on and off, mono and stereo.
        const float glide = std::exp (std::sin ((float) i * 1e-4f) * 2.0f);
        // The ratio cycles every 60000 samples: a 20000-sample stretch following glide, then one
        // at 50, then one at 0.01.
        const float ratio = (i / 20000) % 3 == 0 ? glide : ((i / 20000) % 3 == 1 ? 50.0f : 0.01f);
        // The formant factor is 1 for 30000 samples and then 1/glide for the next 30000.
        const float formant = (i / 30000) % 2 == 0 ? 1.0f : 1.0f / glide;
        const float in[2] = { left[i], right[i] };
        float out[2];
        v.setRatios (ratio, formant);
        // The channel count switches between 2 and 1 every 50000 samples.
        v.processFrame (in, out, (i / 50000) % 2 == 0 ? 2 : 1);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}

TEST (ShifterVoice, OddChannelCountsTouchOnlyTwoChannels)
{
    // The voice holds state for two channels: a third is left alone, none is a no-op.
    constexpr float untouched = 123.0f;
    ShifterVoice v (2048, (float) sampleRate);
    const auto noise = signals::noise (5000, 9);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        const float in[3] = { noise[i], -noise[i], 0.5f };
        float out[3] = { untouched, untouched, untouched };
        v.setRatios (1.2f, 1.0f);
        // Even frames pass three channels and odd frames pass zero.
        v.processFrame (in, out, i % 2 == 0 ? 3 : 0);
        ASSERT_EQ (out[2], untouched) << "frame " << i;
        if (i % 2 == 1)
        {
            // Only out[0] is checked on zero-channel frames. On those frames out[1] still holds
            // 123, which passes the finiteness check below trivially.
            ASSERT_EQ (out[0], untouched) << "frame " << i;
        }
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1])) << "frame " << i;
    }
}
