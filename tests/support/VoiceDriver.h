#pragma once

// Runs a ShifterVoice over whole signals, one frame per sample, as the bank does:
// setRatios, then processFrame.

#include "shifter/ShiftUnits.h"
#include "shifter/ShifterVoice.h"

#include <cmath>
#include <functional>
#include <vector>

namespace voice
{
    // Mono: the output, as long as the input (the first N samples are the latency).
    inline std::vector<float> run (ShifterVoice& v, const std::vector<float>& in, float ratio, float formant = 1.0f)
    {
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            v.setRatios (ratio, formant);
            v.processFrame (&in[i], &out[i], 1);
        }
        return out;
    }

    // Mono with the ratio given per sample index.
    inline std::vector<float> runWith (ShifterVoice& v, const std::vector<float>& in, const std::function<float (size_t)>& ratioAt, float formant = 1.0f)
    {
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            v.setRatios (ratioAt (i), formant);
            v.processFrame (&in[i], &out[i], 1);
        }
        return out;
    }

    // Stereo: left and right in, left and right out.
    inline void runStereo (ShifterVoice& v, const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft, std::vector<float>& outRight, float ratio, float formant = 1.0f)
    {
        outLeft.assign (left.size(), 0.0f);
        outRight.assign (left.size(), 0.0f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const float in[2] = { left[i], right[i] };
            float out[2] = {};
            v.setRatios (ratio, formant);
            v.processFrame (in, out, 2);
            outLeft[i] = out[0];
            outRight[i] = out[1];
        }
    }

    // Semitones to a ratio, as the bank converts them.
    inline float ratioFromSemitones (float semitones) { return std::exp (semitones * shiftUnits::semitoneFactor); }
}
