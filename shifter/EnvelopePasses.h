#pragma once

// The four smoothing passes of EnvelopeSmoother over one channel's values in
// its lane-interleaved layout, written once for any 8-lane vector type V
// (load, store, add, mul, max, broadcast). Each kernel's file includes this
// with its own V; everything here has internal linkage, so a kernel built
// for AVX2 never stands in for the SSE2 one.

#include "shifter/EnvelopeSmoother.h"

namespace
{
    namespace envelopePasses
    {
        constexpr int lanes = EnvelopeSmoother::lanes;

        // Each lane runs its segment from 0: y = e (1 - a) + a y, stored in
        // place; `count` channels side by side, so their recurrences overlap.
        template <typename V, int count>
        void runSegments (const EnvelopeSmoother::Layout& layout, float* const* values, bool forward) // [audio]
        {
            V y[count];
            for (int ch = 0; ch < count; ++ch)
                y[ch] = V::broadcast (0.0f);
            for (int step = 0; step < layout.segment; ++step)
            {
                const int at = (forward ? step : layout.segment - 1 - step) * lanes;
                const V rest = V::load (layout.rest + at), pole = V::load (layout.pole + at);
                for (int ch = 0; ch < count; ++ch)
                {
                    y[ch] = V::add (V::mul (V::load (values[ch] + at), rest), V::mul (pole, y[ch]));
                    y[ch].store (values[ch] + at);
                }
            }
        }

        // The value each segment truly starts from: the last true value of
        // the segment before it (after it, backward), 0 for the first.
        inline void carries (const EnvelopeSmoother::Layout& layout, const float* values, bool forward, float* carry) // [audio]
        {
            const int last = (layout.segment - 1) * lanes;
            if (forward)
            {
                carry[0] = 0.0f;
                for (int s = 1; s < lanes; ++s)
                    carry[s] = values[last + s - 1] + layout.forwardGain[last + s - 1] * carry[s - 1];
                return;
            }
            carry[lanes - 1] = 0.0f;
            for (int s = lanes - 2; s >= 0; --s)
                carry[s] = values[s + 1] + layout.backwardGain[s + 1] * carry[s + 1];
        }

        // Adds each segment's start, carried through the poles; a forward
        // pass stores the result floored.
        template <typename V>
        void addCarries (const EnvelopeSmoother::Layout& layout, float* values, bool forward) // [audio]
        {
            alignas (32) float carry[lanes];
            carries (layout, values, forward, carry);
            const V c = V::load (carry);
            const float* gain = forward ? layout.forwardGain : layout.backwardGain;
            const V floor = V::broadcast (EnvelopeSmoother::floor);
            for (int at = 0; at < layout.segment * lanes; at += lanes)
            {
                const V v = V::add (V::load (values + at), V::mul (V::load (gain + at), c));
                (forward ? V::max (v, floor) : v).store (values + at);
            }
        }

        // Backward, forward (floored), backward, forward (floored), over
        // `count` channels' values.
        template <typename V, int count>
        void smooth (const EnvelopeSmoother::Layout& layout, float* const* values) // [audio]
        {
            for (int pass = 0; pass < 4; ++pass)
            {
                const bool forward = (pass & 1) != 0;
                runSegments<V, count> (layout, values, forward);
                for (int ch = 0; ch < count; ++ch)
                    addCarries<V> (layout, values[ch], forward);
            }
        }

        template <typename V>
        void smoothChannels (const EnvelopeSmoother::Layout& layout, float* const* values, int channels) // [audio]
        {
            if (channels >= 2)
                smooth<V, 2> (layout, values);
            else if (channels == 1)
                smooth<V, 1> (layout, values);
        }
    }
}
