/*
 * Runs a jump's states in order: start() enters jumping, firstFrameSynthesised() moves to
 * fadingIn, and updateFade() returns to steady once the read position passes the fade's end, while
 * frameAdded() counts down the wide high-band frames start() set.
 */
#include "shifter/JumpBridge.h"

#include <algorithm>

//==============================================================================
// Set-up (may allocate)

JumpBridge::JumpBridge (int size)
    : frameSize (size),
      phases (size / 2),
      rates (size / 2)
{
    // framesSinceJump = N already meets settleFrames = N/8, so the first big step is bridged at
    // once.
    reset();
    for (int ch = 0; ch < ChannelBuffers<float>::channels; ++ch)
    {
        std::fill (phases[ch], phases[ch] + size / 2, 0.0f);
        std::fill (rates[ch], rates[ch] + size / 2, 0.0f);
    }
}

void JumpBridge::reset()
{
    current = Phase::steady;
    fade = {};
    jumpFramingRatio = 1.0f;
    wideHighBandFrames = 0;
    framesSinceJump = frameSize;
    settleFrames = frameSize / 8;
    pending = false;
}

//==============================================================================
// Audio thread

void JumpBridge::start (const CrossFade& newFade, float framingRatio, int newFrameLength)
{
    // N = 8192 with new frames of 4096: max (1024, 2048) = 2048 frames to settle.
    settleFrames = std::max (frameSize / 8, newFrameLength / 2);
    current = Phase::jumping;
    fade = newFade;
    jumpFramingRatio = framingRatio;
    // The next eight frameAdded() calls bring this to zero.
    wideHighBandFrames = overlapFrames;
}

void JumpBridge::firstFrameSynthesised()
{
    if (current == Phase::jumping)
        current = Phase::fadingIn;
}

void JumpBridge::updateFade (int sinceOrigin)
{
    if (current == Phase::fadingIn && sinceOrigin >= fade.end())
        current = Phase::steady;
}

void JumpBridge::frameAdded()
{
    if (wideHighBandFrames > 0)
        --wideHighBandFrames;
}
