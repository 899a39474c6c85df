// Where ShifterVoice draws the line between a glide and a jump: consecutive
// ratios more than 0.1 % apart are a jump, which takes the new geometry at
// once; closer ones glide, the geometry following at the next synthesis.
// Either way the sound carries on without a hole.

#include "shifter/ShifterVoice.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double sampleRate = 44100.0;

    // The level a steady tone keeps through a small step, in 10 ms windows.
    constexpr double holeDb = 3.0;

    struct Stepper
    {
        ShifterVoice voice;
        std::vector<float> input;
        std::vector<float> output;
        size_t at = 0;

        Stepper (int frameSize, int numSamples)
            : voice (frameSize, (float) sampleRate),
              input (signals::sine (numSamples, 620.0, sampleRate))
        {
            output.reserve ((size_t) numSamples);
        }

        void frame (float ratio)
        {
            float out = 0.0f;
            voice.setRatios (ratio, 1.0f);
            voice.processFrame (&input[at++], &out, 1);
            output.push_back (out);
        }

        // Frames at `ratio` until the geometry has taken it, at most N.
        bool untilGeometryTakes (float ratio)
        {
            for (int i = 0; i < voice.frameSize() && voice.geometryRatio() != ratio; ++i)
                frame (ratio);
            return voice.geometryRatio() == ratio;
        }
    };
}

TEST (ShifterVoice, RatioStepsAboveATenthOfAPercentJumpAndSmallerOnesGlide)
{
    struct Case
    {
        int frameSize;
        float base;
        float step;
        bool jumps;
    };
    const Case cases[] = {
        { 2048, 1.0f, 1.0009f, false },
        { 2048, 1.0f, 1.0011f, true },
        { 2048, 1.0f, 1.0f / 1.0009f, false },
        { 2048, 1.0f, 1.0f / 1.0011f, true },
        { 2048, 0.6f, 1.0009f, false },
        { 2048, 0.6f, 1.0011f, true },
        { 4096, 1.8f, 1.0f / 1.0009f, false },
        { 4096, 1.8f, 1.0f / 1.0011f, true },
        { 8192, 1.3f, 1.0009f, false },
        { 8192, 1.3f, 1.0011f, true },
    };
    // a gentle approach to the base ratio, far below the threshold per sample
    constexpr float approachStep = 1.0002f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << c.frameSize << ", from " << c.base << " by x" << c.step);
        const int n = c.frameSize;
        Stepper s (n, 12 * n);

        // Settle at the base ratio, approached in small steps, and stop just
        // after a synthesis frame has taken it: the next synthesis is a hop away.
        for (int i = 0; i < 3 * n; ++i)
            s.frame (1.0f);
        float ratio = 1.0f;
        while (std::abs (ratio - c.base) > 1e-6f)
        {
            ratio = ratio < c.base ? std::min (ratio * approachStep, c.base) : std::max (ratio / approachStep, c.base);
            s.frame (ratio);
        }
        for (int i = 0; i < 2 * n; ++i)
            s.frame (c.base);
        ASSERT_EQ (s.voice.geometryRatio(), c.base);
        const float nearlyBase = c.base * 1.0001f;
        ASSERT_TRUE (s.untilGeometryTakes (nearlyBase)) << "a tiny step glides into the geometry";
        const size_t stepAt = s.output.size();

        const float stepped = nearlyBase * c.step;
        s.frame (stepped);
        if (c.jumps)
            EXPECT_EQ (s.voice.geometryRatio(), stepped) << "a jump takes the new geometry at once";
        else
            EXPECT_EQ (s.voice.geometryRatio(), nearlyBase) << "a glide waits for the next synthesis";

        // Either way the tone goes on at its level.
        const double steady = audio::rms (s.output, (int) stepAt - n, n);
        while (s.at < s.input.size())
            s.frame (stepped);
        const int window = (int) (sampleRate / 100);
        for (int i = (int) stepAt; i + window <= (int) s.output.size(); i += window / 2)
            ASSERT_GT (audio::toDb (audio::rms (s.output, i, window) / steady), -holeDb) << "window at " << i - (int) stepAt << " after the step";
    }
}
