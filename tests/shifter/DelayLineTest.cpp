/*
 * Feeds DelayLine ramps of known values through process() and checks that each output is the input
 * fed one length earlier, with silence before that. The cases cover lengths from 1 to 8192,
 * clear() mid-stream, resize() to larger, smaller and equal lengths, the default-constructed
 * state, and whether stepping allocates. The fields length, writePos and lastOut are read directly
 * to check state after each operation.
 */
#include "shifter/DelayLine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
    // Steps the line `count` times with 1, 2, 3, ... starting at `first`;
    // returns the outputs.
    std::vector<float> feedRamp (DelayLine& line, int count, float first = 1.0f)
    {
        std::vector<float> out ((size_t) count);
        for (int t = 0; t < count; ++t)
            out[(size_t) t] = line.process (first + (float) t);
        return out;
    }
}

TEST (DelayLine, OutputsInputDelayedByItsLength)
{
    // Lengths 1 and 3 wrap every step or so; 2048 to 8192 are the shifter frame sizes.
    constexpr int lengths[] = { 1, 3, 2048, 4096, 8192 };
    for (const int length : lengths)
    {
        SCOPED_TRACE ("length = " + std::to_string (length));
        DelayLine line;
        line.resize (length);

        const auto out = feedRamp (line, 3 * length);
        for (int t = 0; t < 3 * length; ++t)
        {
            // Output at step t is the value fed at step t - length, which the ramp makes t -
            // length + 1; e.g. length 3, step 5 gives 3.
            const float want = t < length ? 0.0f : (float) (t - length + 1);
            ASSERT_EQ (out[(size_t) t], want) << "step " << t;
        }
        EXPECT_EQ (line.lastOut, out.back());
    }
}

TEST (DelayLine, ClearMidStreamSilencesOneLengthAndKeepsPosition)
{
    constexpr int length = 2048;
    constexpr int fedBeforeClear = 1000;
    DelayLine line;
    line.resize (length);
    feedRamp (line, fedBeforeClear);

    line.clear();
    // clear() silences the samples but leaves writePos where 1000 steps moved it.
    EXPECT_EQ (line.writePos, fedBeforeClear);
    EXPECT_EQ (line.lastOut, 0.0f);

    // Samples given after the clear come back one length later; nothing from before.
    const auto out = feedRamp (line, 2 * length, 5000.0f);
    for (int t = 0; t < 2 * length; ++t)
    {
        // The new ramp starts at 5000, above anything fed before, so a leftover sample would show
        // as a wrong value.
        const float want = t < length ? 0.0f : 5000.0f + (float) (t - length);
        ASSERT_EQ (out[(size_t) t], want) << "step " << t;
    }
}

TEST (DelayLine, ResizeDiscardsSamplesAndRestartsAtZero)
{
    struct Case
    {
        int from, to;
    };
    constexpr Case cases[] = { { 2048, 4096 }, { 8192, 2048 }, { 4096, 4096 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        DelayLine line;
        line.resize (c.from);
        // The extra 123 steps move writePos off zero, so the reset to zero below is a real change.
        feedRamp (line, c.from + 123);

        line.resize (c.to);
        EXPECT_EQ (line.length, c.to);
        EXPECT_EQ (line.writePos, 0);
        EXPECT_EQ (line.lastOut, 0.0f);

        const auto out = feedRamp (line, 2 * c.to, 1.0f);
        for (int t = 0; t < 2 * c.to; ++t)
        {
            const float want = t < c.to ? 0.0f : (float) (t - c.to + 1);
            ASSERT_EQ (out[(size_t) t], want) << "step " << t;
        }
    }
}

TEST (DelayLine, ConstructionGivesSilenceOfDefaultLength)
{
    DelayLine line;
    EXPECT_EQ (line.length, DelayLine::defaultLength);
    EXPECT_EQ (line.writePos, 0);
    EXPECT_EQ (line.lastOut, 0.0f);

    const auto out = feedRamp (line, 2 * DelayLine::defaultLength);
    for (int t = 0; t < 2 * DelayLine::defaultLength; ++t)
    {
        const float want = t < DelayLine::defaultLength ? 0.0f : (float) (t - DelayLine::defaultLength + 1);
        ASSERT_EQ (out[(size_t) t], want) << "step " << t;
    }
}

TEST (DelayLine, StepsAllocateNothing)
{
    DelayLine line;
    line.resize (2048);

    // Opened after resize(), so only what process() allocates is counted.
    AllocationCounter::Scope scope;
    float sum = 0.0f;
    for (int t = 0; t < 3 * 2048; ++t)
        sum += line.process (1.0f);
    EXPECT_EQ (scope.allocations(), 0u);
    // Every partial sum is a small integer, exact in float, so the comparison needs no tolerance.
    EXPECT_EQ (sum, (float) (2 * 2048)); // one length of silence, then the ones
}
