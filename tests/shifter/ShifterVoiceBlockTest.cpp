// ShifterVoice's block call: the same output as one frame call per sample,
// whatever the block sizes, and no allocation.

#include "shifter/ShifterVoice.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;

    // A ratio script with glides, jumps (across ratio 1 and to the floors),
    // and the formant factor on and off.
    struct Script
    {
        std::vector<float> ratios, formants;

        // Each 36000-frame cycle has four 9000-frame parts: the glide, then the fixed ratios 1.5,
        // 0.6 and 20. The formant factor alternates every 13000 frames between 1 and 1.3 divided
        // by the glide.
        explicit Script (int numFrames) : ratios ((size_t) numFrames), formants ((size_t) numFrames)
        {
            for (int i = 0; i < numFrames; ++i)
            {
                // The exp of 0.8 times a sine stays between about 0.45 and 2.23, and it crosses
                // ratio 1 every half period of roughly 15700 frames.
                const float glide = std::exp (std::sin ((float) i * 2e-4f) * 0.8f);
                const int part = (i / 9000) % 4;
                ratios[(size_t) i] = part == 0 ? glide : (part == 1 ? 1.5f : (part == 2 ? 0.6f : 20.0f));
                formants[(size_t) i] = (i / 13000) % 2 == 0 ? 1.0f : 1.3f / glide;
            }
        }
    };

    // Block sizes that do not divide the hops: single frames, odd sizes,
    // a host's usual block and one longer than N.
    constexpr int blockSizes[] = { 1, 7, 512, 333, 4100, 64 };
}

TEST (ShifterVoice, BlockCallGivesTheFrameCallsOutputBitForBit)
{
    constexpr int numFrames = 60000;
    auto left = signals::harmonicTone (numFrames, 196.0, sampleRate, 12);
    auto right = signals::noise (numFrames, 5, 0.2f);
    // odd samples, which the voice reads as silence or clamps
    left[20000] = std::numeric_limits<float>::infinity();
    right[20001] = std::numeric_limits<float>::quiet_NaN();
    left[20100] = -1e12f;
    const Script script (numFrames);

    // With one channel, only the left outputs are compared.
    for (int channels : { 1, 2 })
        for (int n : { 2048, 4096 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, N " << n);
            // Both voices start fresh and alike, so any difference can only come from how the
            // samples are fed.
            ShifterVoice byFrame (n, (float) sampleRate), byBlock (n, (float) sampleRate);

            std::vector<float> frameLeft ((size_t) numFrames), frameRight ((size_t) numFrames);
            for (int i = 0; i < numFrames; ++i)
            {
                const float in[2] = { left[(size_t) i], right[(size_t) i] };
                // Zeroed so that frameRight holds defined values in mono runs, where it is not
                // compared.
                float out[2] = {};
                byFrame.setRatios (script.ratios[(size_t) i], script.formants[(size_t) i]);
                byFrame.processFrame (in, out, channels);
                frameLeft[(size_t) i] = out[0];
                frameRight[(size_t) i] = out[1];
            }

            // In place: the block's output overwrites its input.
            std::vector<float> blockLeft = left, blockRight = right;
            int at = 0;
            // The blocks cycle through blockSizes, and the last one is cut to what remains. Eleven
            // cycles of 5017 frames reach 55187, then blocks of 1, 7, 512 and 333 leave 3960, so
            // the 4100 block is cut to 3960.
            for (int b = 0; at < numFrames; ++b)
            {
                const int count = std::min (blockSizes[b % std::size (blockSizes)], numFrames - at);
                float* io[2] = { blockLeft.data() + at, blockRight.data() + at };
                // Input and output are the same pointers, so processBlock has to read each sample
                // before it overwrites it.
                byBlock.processBlock (io, io, channels, count, script.ratios.data() + at, script.formants.data() + at);
                at += count;
            }

            for (int i = 0; i < numFrames; ++i)
            {
                ASSERT_EQ (blockLeft[(size_t) i], frameLeft[(size_t) i]) << "frame " << i;
                if (channels == 2)
                {
                    ASSERT_EQ (blockRight[(size_t) i], frameRight[(size_t) i]) << "frame " << i;
                }
            }
            EXPECT_EQ (byBlock.pitchRatio(), byFrame.pitchRatio()) << "the last frame's ratios stay";
            EXPECT_EQ (byBlock.formantFactor(), byFrame.formantFactor());
        }
}

TEST (ShifterVoice, BlockCallNeverAllocates)
{
    constexpr int numFrames = 100000;
    constexpr int block = 512;
    // The voice and the output buffers are made before the scope opens, so their own allocations
    // are not counted.
    ShifterVoice v (2048, (float) sampleRate);
    const auto left = signals::noise (numFrames, 3), right = signals::chirp (numFrames, 40.0, 12000.0, sampleRate);
    const Script script (numFrames);
    std::vector<float> outLeft ((size_t) block), outRight ((size_t) block);

    AllocationCounter::Scope scope;
    // Only whole blocks run: 195 blocks of 512 cover 99840 frames, and the last 160 frames are
    // left out.
    for (int at = 0; at + block <= numFrames; at += block)
    {
        const float* in[2] = { left.data() + at, right.data() + at };
        float* out[2] = { outLeft.data(), outRight.data() };
        // The channel count switches between 2 and 1 every 20000 frames, so a change of channel
        // count mid-stream is covered too.
        v.processBlock (in, out, (at / 20000) % 2 == 0 ? 2 : 1, block, script.ratios.data() + at, script.formants.data() + at);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}
