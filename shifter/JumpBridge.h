#pragma once

// Bridges a ratio jump (a step bigger than a glide) in a voice's output. The
// output already overlap-added carries on until the new frames have built up
// about as much window weight as it has left; the two cross-fade there,
// briefly and in phase: the first new frame's running phases continue the old
// output's, recorded at the jump in this bridge's own buffers. Built on the
// message thread with its voice; everything else runs on the audio thread.

#include "shifter/ChannelBuffers.h"
#include "shifter/CrossFade.h"

#include <cstdint>

class JumpBridge
{
public:
    enum class Phase : std::uint8_t
    {
        steady, // no jump being bridged
        jumping, // a jump came at this frame: its first new frame continues the old phases
        fadingIn // new frames come in under the cross-fade until the read position passes it
    };

    //==============================================================================
    // Set-up (may allocate)

    // For frame size N: buffers of N/2 bins per channel.
    explicit JumpBridge (int frameSize); // [message]

    JumpBridge (const JumpBridge&) = delete;
    JumpBridge& operator= (const JumpBridge&) = delete;

    // Back to steady, as if no jump had come for a whole frame.
    void reset(); // [message]

    //==============================================================================
    // Audio thread

    // Called once per frame with the ratio the last frame was given and this
    // frame's: whether this step is a jump to bridge. Steps more than
    // jumpRatio apart are jumps; closer ones glide. A step that comes while
    // the last jump settles (within N/8 frames of it or half its new frames'
    // length, or before its cross-fade, up to N frames) is bridged once it
    // has: one jump then takes the ratio wherever it has gone by then.
    bool isJump (float previousRatio, float ratio) // [audio]
    {
        // A fast glide steps at every frame: bridged at its first step, and
        // again wherever it has gone once that jump has settled. Bridged
        // sooner, a second cross-fade would fall before the first and fade
        // between two partial outputs; left to glide, the rest of a fast
        // glide would move the frames by whole octaves between two syntheses.
        const bool bigStep = ratio > previousRatio * jumpRatio || ratio * jumpRatio < previousRatio;
        framesSinceJump = framesSinceJump < frameSize ? framesSinceJump + 1 : frameSize;
        pending = pending || bigStep;
        const bool settled = framesSinceJump >= settleFrames && (! fading() || framesSinceJump >= frameSize);
        if (! pending || ! settled)
            return false;

        pending = false;
        framesSinceJump = 0;
        return true;
    }

    // A step is waiting to be bridged: the frames keep their geometry until then.
    bool jumpPending() const { return pending; } // [audio]

    // Has the ratio bridged as a jump wherever it has gone, as soon as the
    // last jump has settled: for a glide the frames can no longer follow.
    void requestJump() { pending = true; } // [audio]

    // Starts bridging a jump: the cross-fade, the old framing over the new,
    // and the new frames' length (output samples).
    void start (const CrossFade& fade, float framingRatio, int newFrameLength); // [audio]

    // The first new frame has its phases: the jump now only fades in.
    void firstFrameSynthesised(); // [audio]

    // A frame is about to be added, the read position `sinceOrigin` output
    // samples after the cross-fade's origin: the fade ends once it is past.
    void updateFade (int sinceOrigin); // [audio]

    // A frame has been added: one wide-window high band fewer to go.
    void frameAdded(); // [audio]

    Phase phase() const { return current; }
    bool continuesPhases() const { return current == Phase::jumping; }
    bool fading() const { return current != Phase::steady; }
    const CrossFade& crossFade() const { return fade; }
    // The old analysis framing over the new: maps each new bin to the old bin
    // that held the same frequency.
    float framingRatio() const { return jumpFramingRatio; }
    // After a jump to longer frames the high band goes out under W1 for a few
    // frames: W2 (a centred arch) would leave it empty until the new frames'
    // middles arrive.
    bool highBandUnderAnalysisWindow() const { return wideHighBandFrames > 0; }

    // Per channel, N/2 bins: the phase (radians) the old output reaches at the
    // cross-fade's centre and its input rate (radians per input sample), as
    // recorded at the jump.
    float* oldPhase (int channel) const { return phases[channel]; }
    float* oldRate (int channel) const { return rates[channel]; }

    // Consecutive ratios further apart than this are a jump: 1.7 cents per
    // sample, 80 semitones a second at 48 kHz. Faster glides are bridged as
    // a series of jumps, each after the last has settled.
    static constexpr float jumpRatio = 1.001f;
    // Frames that overlap any output position in steady state (hop = length / 8).
    static constexpr int overlapFrames = 8;

private:
    const int frameSize; // N
    Phase current = Phase::steady;
    CrossFade fade;
    float jumpFramingRatio = 1.0f;
    int wideHighBandFrames = 0; // frames left whose high band goes under W1
    int framesSinceJump = 0; // frames since a jump was last bridged, up to N
    // Frames the last jump takes to settle: N/8, or half its new frames'
    // length if longer, by when they have built up enough window weight at
    // the read position for the next jump to cross-fade from. Bridged
    // sooner, that jump found no output to fade from and switched at once
    // onto one frame's edge made up for its tiny weight (a 100 Hz tone
    // gliding 24 -> 0.94 over 30 ms at N = 8192 rose 4.8 dB).
    int settleFrames = 0;
    bool pending = false; // a step waits until the last jump has settled
    ChannelBuffers<float> phases;
    ChannelBuffers<float> rates;
};
