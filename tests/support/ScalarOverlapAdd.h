#pragma once

// The plain twin of OutputRings' four-wide overlap-add: one position at a
// time, each band and channel on its own, into plain rings; and the read-out
// with the make-up gain for a position's window weight. Between two frame
// samples it reads through the same SincTable.

#include "shifter/OutputRings.h"
#include "shifter/SincTable.h"

#include <algorithm>
#include <vector>

namespace scalarOverlapAdd
{
    struct Rings
    {
        explicit Rings (int frameSize)
            : n (frameSize), mask (2 * frameSize - 1), low (2, std::vector<float> ((size_t) 2 * frameSize)), high (2, std::vector<float> ((size_t) 2 * frameSize)), lowWeight ((size_t) 2 * frameSize), highWeight ((size_t) 2 * frameSize), ratio ((size_t) 2 * frameSize, 1.0f)
        {
        }

        // A frame read from `start` at each position's ratio over `framing`
        // (positions beyond `covered` take `newRatio`), windows where it is read.
        int add (const std::vector<float>* lowFrame, const std::vector<float>* highFrame, int channels, const std::vector<float>& w1,
                 const std::vector<float>& w2, double start, double framing, float newRatio, int readPos, int covered)
        {
            // (frames of high ratios hold a narrower band, read through a narrower table)
            const SincTable& table = newRatio >= OutputRings::narrowestSincRatio ? narrowest : newRatio >= OutputRings::narrowSincRatio ? narrow
                                                                                                                                        : sinc;
            double readFrom = start;
            int j = 0;
            for (; j < 2 * n - 1; ++j)
            {
                const int at = (readPos + j) & mask;
                if (j >= covered)
                    ratio[(size_t) at] = newRatio;
                const float g = (float) readFrom;
                if (! (g < (float) n))
                    break;
                readFrom += (double) ratio[(size_t) at] / framing;
                if (g < 0.0f)
                    continue;

                const int i = (int) g;
                const float t = g - (float) i;
                const float lowWindow = w1[(size_t) i] * 1.0f, highWindow = w2[(size_t) i] * 1.0f;
                for (int ch = 0; ch < channels; ++ch)
                {
                    const auto& lo = lowFrame[ch];
                    const auto& hi = highFrame[ch];
                    if (t == 0.0f)
                    {
                        low[(size_t) ch][(size_t) at] += (lo[(size_t) i] + (lo[(size_t) i + 1] - lo[(size_t) i]) * t) * lowWindow;
                        high[(size_t) ch][(size_t) at] += (hi[(size_t) i] + (hi[(size_t) i + 1] - hi[(size_t) i]) * t) * highWindow;
                    }
                    else
                    {
                        low[(size_t) ch][(size_t) at] += between (table, lo, i, t) * lowWindow;
                        high[(size_t) ch][(size_t) at] += between (table, hi, i, t) * highWindow;
                    }
                }
                lowWeight[(size_t) at] += w1[(size_t) i] * lowWindow;
                highWeight[(size_t) at] += w1[(size_t) i] * highWindow;
            }
            return std::max (covered, j);
        }

        // Between two samples the N-periodic frame is read through the sinc.
        float between (const SincTable& table, const std::vector<float>& frame, int i, float t) const
        {
            // (the kernel the rings' shared table uses: both pick the processor's)
            std::vector<float> around (SincTable::taps);
            for (int m = 0; m < SincTable::taps; ++m)
                around[(size_t) m] = frame[(size_t) ((i + m - (SincTable::halfTaps - 1) + n) % n)];
            const float* const signals[4] = { around.data(), around.data(), around.data(), around.data() };
            const int from[4] = {};
            const float at[4] = { t, t, t, t };
            float read[16];
            table.readFour (signals, from, at, read);
            return read[0];
        }

        static float makeUp (float w)
        {
            const float bound = 0.9f * 4.0f, top = 1.1f * 4.0f;
            if (w > top)
                return top / w;
            return w >= bound ? 1.0f : bound / std::max (w, bound / 1024.0f);
        }

        // Positions a frame below ratio 1 reached first are made up for exactly
        // the weight they received.
        static float exactMakeUp (float w) { return 4.0f / std::max (w, 4.0f / 1024.0f); }

        float read (int at, int ch, bool covered)
        {
            const bool exact = covered && ratio[(size_t) at] < 1.0f;
            const float lowGain = exact ? exactMakeUp (lowWeight[(size_t) at]) : makeUp (lowWeight[(size_t) at]);
            const float highGain = exact ? exactMakeUp (highWeight[(size_t) at]) : makeUp (highWeight[(size_t) at]);
            return low[(size_t) ch][(size_t) at] * lowGain + high[(size_t) ch][(size_t) at] * highGain;
        }

        int n, mask;
        std::vector<std::vector<float>> low, high;
        std::vector<float> lowWeight, highWeight, ratio;
        SincTable sinc;
        SincTable narrow { SincTable::Width::narrow };
        SincTable narrowest { SincTable::Width::narrowest };
    };
}
