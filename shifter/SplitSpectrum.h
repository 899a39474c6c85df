#pragma once

// A complex spectrum of N/2 bins held in N floats, read as its two halves:
// bin k's real part at re[k] and its imaginary part at im[k] = data[N/2 + k],
// the pairing HartleyTransform::forward leaves. Phasor arrays share the layout.
// A view only: it owns nothing. Float is float, or const float for reading.
// Any thread.

template <typename Float>
struct SplitSpectrum
{
    SplitSpectrum (Float* data, int halfSize) : re (data), im (data + halfSize) {}

    Float* const re;
    Float* const im;
};
