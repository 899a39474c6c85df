#pragma once

// The two conversions that everything driving a ShifterVoice shares: the frame
// size the voice is built with at a sample rate, and semitones to a ratio.

namespace shiftUnits
{
    // A shift of s semitones is the frequency ratio exp (s * semitoneFactor), in
    // single precision. The literal is the plug-in's own, not ln 2 / 12: twelve
    // semitones give 2.0000011.
    constexpr float semitoneFactor = 0.05776231f;

    // Frame size N in samples: 2048 up to 48 kHz, 4096 up to 96 kHz, 8192 above
    // (and for a rate that is not a number), so one frame spans 43..46 ms at the
    // common rates. N is also the voice's latency.
    inline int frameSizeFor (float sampleRate)
    {
        constexpr float smallFrameMaxRate = 48000.0f;
        constexpr float mediumFrameMaxRate = 96000.0f;

        if (sampleRate <= smallFrameMaxRate)
            return 2048;
        if (sampleRate <= mediumFrameMaxRate)
            return 4096;
        return 8192;
    }
}
