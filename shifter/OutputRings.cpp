#include "shifter/OutputRings.h"

#include <algorithm>

//==============================================================================
// Set-up (may allocate)

OutputRings::OutputRings (int size)
    : frameSize (size),
      mask (2 * size - 1),
      readPos (size),
      low (2 * size),
      high (2 * size),
      lowWeight (2 * size),
      highWeight (2 * size),
      positionRatio (2 * size)
{
    clear (1.0f);
}

void OutputRings::clear (float ratio)
{
    const int length = mask + 1;
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        std::fill (low[ch], low[ch] + length, 0.0f);
        std::fill (high[ch], high[ch] + length, 0.0f);
    }
    float* const lw = lowWeight;
    float* const hw = highWeight;
    float* const pr = positionRatio;
    std::fill (lw, lw + length, 0.0f);
    std::fill (hw, hw + length, 0.0f);
    std::fill (pr, pr + length, ratio);
    coverage = 0;
}

//==============================================================================
// Audio thread

void OutputRings::addFrame (const Frame& frame, const Read& read)
{
    // Each position reads the frame at its own ratio (over the framing, which
    // below ratio 1 the analysis has already stretched the frame by), so every
    // frame overlapping a position moves through the input there at the same
    // rate. The frame ends where its read reaches frame sample N; positions
    // before its read starts (a negative start) take nothing.
    const int n = frameSize;
    const float windowStep = (float) n / (float) read.length;
    double readFrom = read.start;
    float w = 0.0f;
    int j = 0;
    for (; j < read.length; ++j, w += windowStep)
    {
        const int at = (readPos + j) & mask;
        if (j >= coverage)
            positionRatio[at] = read.ratio;

        const float g = (float) readFrom;
        if (! (g < (float) n))
            break;

        readFrom += (double) positionRatio[at] / read.framing;
        if (g < 0.0f)
            continue;

        const int i = (int) g;
        const int wi = read.stretchWindows ? std::min ((int) w, n - 1) : i;
        add (frame, at, i, g - (float) i, wi);
    }
    coverage = std::max (coverage, j);
}

void OutputRings::add (const Frame& frame, int at, int i, float t, int wi)
{
    // Frame sample i, interpolated towards i + 1 by t, under the synthesis
    // windows at wi, for every channel. Each band's weight takes the window
    // product a steady partial carries there: the analysis window where the
    // frame is read times the band's synthesis window.
    const float share = frame.fadeIn != nullptr ? frame.fadeIn->newShare ((at - frame.fadeIn->origin) & mask) : 1.0f;
    const float lowWindow = frame.lowWindow[wi] * share, highWindow = frame.highWindow[wi] * share;
    for (int ch = 0; ch < frame.channels; ++ch)
    {
        const float* lo = frame.low[ch];
        const float* hi = frame.high[ch];
        const float lowSample = lo[i] + (lo[i + 1] - lo[i]) * t;
        const float highSample = hi[i] + (hi[i + 1] - hi[i]) * t;
        low[ch][at] += lowSample * lowWindow;
        high[ch][at] += highSample * highWindow;
    }
    lowWeight[at] += frame.lowWindow[i] * lowWindow;
    highWeight[at] += frame.lowWindow[i] * highWindow;
}

float OutputRings::ratioAt (int offset, float fallback) const
{
    return offset < coverage ? positionRatio[(readPos + offset) & mask] : fallback;
}

bool OutputRings::coveredRatiosAre (float r) const
{
    for (int j = 0; j < coverage; ++j)
        if (positionRatio[(readPos + j) & mask] != r)
            return false;
    return true;
}

int OutputRings::weightedLength (int reach, float weight) const
{
    int length = 0;
    while (length < reach)
    {
        const int at = (readPos + length) & mask;
        if (lowWeight[at] < weight || highWeight[at] < weight)
            break;
        ++length;
    }
    return length;
}

void OutputRings::fadeOut (const CrossFade& fade)
{
    // Divided by its weight, the old output is at full level; it is kept at
    // that level, then faded out across the cross-fade, and recorded with the
    // weight it now has. Beyond the cross-fade it is cleared, all the way
    // round the ring: frames read slower than their framing reach further
    // than N on.
    const int reach = mask + 1;
    for (int x = 0; x < reach; ++x)
    {
        const int at = (fade.origin + x) & mask;
        if (x >= fade.end())
        {
            for (int ch = 0; ch < maxChannels; ++ch)
                low[ch][at] = high[ch][at] = 0.0f;
            lowWeight[at] = highWeight[at] = 0.0f;
            continue;
        }

        const float kept = fullWeight * (1.0f - fade.newShare (x));
        const float lowScale = kept / lowWeight[at];
        const float highScale = kept / highWeight[at];
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            low[ch][at] *= lowScale;
            high[ch][at] *= highScale;
        }
        lowWeight[at] = highWeight[at] = kept;
    }
}
