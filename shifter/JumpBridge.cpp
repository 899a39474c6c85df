#include "shifter/JumpBridge.h"

#include <algorithm>

//==============================================================================
// Set-up (may allocate)

JumpBridge::JumpBridge (int size)
    : frameSize (size),
      phases (size / 2),
      rates (size / 2)
{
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
    pending = false;
}

//==============================================================================
// Audio thread

bool JumpBridge::isJump (float previousRatio, float ratio)
{
    // A fast glide steps at every frame: bridged at its first step, and again
    // wherever it has gone once that jump has settled. Bridged sooner, a
    // second cross-fade would fall before the first and fade between two
    // partial outputs; left to glide, the rest of a fast glide would move the
    // frames by whole octaves between two syntheses.
    const bool bigStep = ratio > previousRatio * jumpRatio || ratio * jumpRatio < previousRatio;
    framesSinceJump = std::min (framesSinceJump + 1, frameSize);
    pending = pending || bigStep;
    const bool settled = framesSinceJump >= frameSize / 8 && (! fading() || framesSinceJump >= frameSize);
    if (! pending || ! settled)
        return false;

    pending = false;
    framesSinceJump = 0;
    return true;
}

void JumpBridge::start (const CrossFade& newFade, float framingRatio)
{
    current = Phase::jumping;
    fade = newFade;
    jumpFramingRatio = framingRatio;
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
