// JumpBridge: which ratio steps are jumps, how often, and the phases a
// bridged jump goes through.

#include "shifter/JumpBridge.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int frameSize = 2048;
}

TEST (JumpBridge, StepsOverATenthOfAPercentAreJumps)
{
    struct Case
    {
        float previous, ratio;
        bool jump;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, false },
        { 1.0f, 1.0009f, false },
        { 1.0f, 1.0011f, true },
        { 1.0f, 1.0f / 1.0009f, false },
        { 1.0f, 1.0f / 1.0011f, true },
        { 0.5f, 2.0f, true },
        { 2.0f, 0.5f, true },
        { 1e-10f, 96.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.previous << " -> " << c.ratio);
        JumpBridge bridge (frameSize);
        EXPECT_EQ (bridge.isJump (c.previous, c.ratio), c.jump);
    }
}

TEST (JumpBridge, BridgesAtMostOneJumpPerEighthOfAFrame)
{
    JumpBridge bridge (frameSize);
    ASSERT_TRUE (bridge.isJump (1.0f, 2.0f));
    for (int frame = 1; frame < frameSize / 8; ++frame)
        ASSERT_FALSE (bridge.isJump (1.0f, 2.0f)) << "frame " << frame;
    EXPECT_TRUE (bridge.isJump (1.0f, 2.0f));

    bridge.isJump (1.0f, 2.0f);
    bridge.reset();
    EXPECT_TRUE (bridge.isJump (1.0f, 2.0f)) << "a reset forgets the last jump";
}

TEST (JumpBridge, WaitsForLongNewFramesToBuildUpBeforeTheNextJump)
{
    // After a jump the next one waits N/8 frames, or half the new frames'
    // length if that is longer, even once the cross-fade is over: until
    // then the new frames leave too little output for a cross-fade.
    struct Case
    {
        int newFrameLength, settleFrames;
    };
    const Case cases[] = { { 250, frameSize / 8 }, { frameSize / 4, frameSize / 8 }, { 856, 428 }, { frameSize, frameSize / 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "new frames " << c.newFrameLength << " long");
        JumpBridge bridge (frameSize);
        ASSERT_TRUE (bridge.isJump (1.0f, 2.0f));
        CrossFade fade;
        fade.length = 16;
        bridge.start (fade, 1.0f, c.newFrameLength);
        bridge.firstFrameSynthesised();
        bridge.updateFade (fade.end());
        ASSERT_FALSE (bridge.fading());

        for (int frame = 1; frame < c.settleFrames; ++frame)
            ASSERT_FALSE (bridge.isJump (1.0f, 2.0f)) << "frame " << frame;
        EXPECT_TRUE (bridge.isJump (1.0f, 2.0f));
    }
}

TEST (JumpBridge, GoesFromJumpingToFadingInToSteady)
{
    JumpBridge bridge (frameSize);
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::steady);
    EXPECT_FALSE (bridge.fading());
    EXPECT_FALSE (bridge.highBandUnderAnalysisWindow());

    CrossFade fade;
    fade.origin = 3000;
    fade.start = 500;
    fade.length = 64;
    bridge.start (fade, 0.5f, frameSize);
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::jumping);
    EXPECT_TRUE (bridge.continuesPhases());
    EXPECT_TRUE (bridge.fading());
    EXPECT_EQ (bridge.crossFade().origin, 3000);
    EXPECT_EQ (bridge.framingRatio(), 0.5f);

    // Only the first frame continues the old phases; the fade needs the read
    // position past its end.
    bridge.updateFade (fade.end());
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::jumping);
    bridge.firstFrameSynthesised();
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::fadingIn);
    EXPECT_FALSE (bridge.continuesPhases());
    bridge.updateFade (fade.end() - 1);
    EXPECT_TRUE (bridge.fading());
    bridge.updateFade (fade.end());
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::steady);

    // The high band goes under the analysis window for one overlap's worth of frames.
    for (int frame = 0; frame < JumpBridge::overlapFrames; ++frame)
    {
        ASSERT_TRUE (bridge.highBandUnderAnalysisWindow()) << "frame " << frame;
        bridge.frameAdded();
    }
    EXPECT_FALSE (bridge.highBandUnderAnalysisWindow());

    bridge.start (fade, 1.0f, frameSize);
    bridge.reset();
    EXPECT_EQ (bridge.phase(), JumpBridge::Phase::steady);
    EXPECT_FALSE (bridge.highBandUnderAnalysisWindow());
}
