#include "shifter/OutputRings.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <emmintrin.h>
#include <initializer_list>
#include <utility>

using voiceMath::select;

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
      positionRatio (2 * size),
      sinc (SincTable::shared()),
      narrowSinc (SincTable::shared (SincTable::Width::narrow)),
      narrowestSinc (SincTable::shared (SincTable::Width::narrowest)),
      lowEnds (2 * endLength),
      highEnds (2 * endLength)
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

void OutputRings::readAndClear (float* const* out, int offset, int count, int numChannels)
{
    // Four positions at a time where they lie side by side before the ring's
    // end, with the same arithmetic as one at a time.
    int done = 0;
    while (done < count)
    {
        const int at = readPos;
        if (count - done < 4 || at + 4 > mask + 1)
        {
            float frame[maxChannels] = {};
            readAndClear (frame, numChannels);
            for (int ch = 0; ch < numChannels; ++ch)
                out[ch][offset + done] = frame[ch];
            ++done;
            continue;
        }

        // Lanes a frame has reached below ratio 1 are made up exactly.
        const __m128 covered = _mm_cmplt_ps (_mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps ((float) std::min (coverage, 4)));
        const __m128 exact = _mm_and_ps (covered, _mm_cmplt_ps (_mm_loadu_ps (positionRatio + at), _mm_set1_ps (1.0f)));
        const __m128 lowGain = makeUpGains (_mm_loadu_ps (lowWeight + at), exact);
        const __m128 highGain = makeUpGains (_mm_loadu_ps (highWeight + at), exact);
        for (int ch = 0; ch < numChannels; ++ch)
            _mm_storeu_ps (out[ch] + offset + done, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (low[ch] + at), lowGain), _mm_mul_ps (_mm_loadu_ps (high[ch] + at), highGain)));
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            _mm_storeu_ps (low[ch] + at, _mm_setzero_ps());
            _mm_storeu_ps (high[ch] + at, _mm_setzero_ps());
        }
        _mm_storeu_ps (lowWeight + at, _mm_setzero_ps());
        _mm_storeu_ps (highWeight + at, _mm_setzero_ps());
        coverage = coverage > 4 ? coverage - 4 : 0;
        readPos = (readPos + 4) & mask;
        done += 4;
    }
}

__m128 OutputRings::makeUpGains (__m128 w, __m128 exact)
{
    // makeUpGain, or exactMakeUpGain where exact is set, lane by lane: every
    // branch's value, then the one that applies.
    constexpr float smallest = lowWeightBound / maxMakeUp;
    constexpr float smallestExact = fullWeight / maxMakeUp;
    const __m128 low = _mm_set1_ps (lowWeightBound), high = _mm_set1_ps (highWeightBound);
    const __m128 floored = _mm_div_ps (low, select (_mm_cmplt_ps (w, _mm_set1_ps (smallest)), _mm_set1_ps (smallest), w));
    const __m128 inRange = select (_mm_cmpge_ps (w, low), _mm_set1_ps (1.0f), floored);
    const __m128 plain = select (_mm_cmpgt_ps (w, high), _mm_div_ps (high, w), inRange);
    const __m128 exactGain = _mm_div_ps (_mm_set1_ps (fullWeight), select (_mm_cmplt_ps (w, _mm_set1_ps (smallestExact)), _mm_set1_ps (smallestExact), w));
    return select (exact, exactGain, plain);
}

void OutputRings::addFrame (const Frame& frame, const Read& read)
{
    // Each position reads the frame at its own ratio (over the framing, which
    // below ratio 1 the analysis has already stretched the frame by), so every
    // frame overlapping a position moves through the input there at the same
    // rate. The frame ends where its read reaches frame sample N; positions
    // before its read starts (a negative start) take nothing.
    //
    // In two stages, a chunk of positions at a time: where each position
    // reads (the read moves on position by position), then the adding,
    // four positions at a time.
    const int n = frameSize;
    const bool unitFraming = read.framing == 1.0;
    endsCopied = false;
    frameSinc = read.ratio >= narrowestSincRatio ? &narrowestSinc : read.ratio >= narrowSincRatio ? &narrowSinc
                                                                                                  : &sinc;
    float* const ratios = positionRatio;
    double readFrom = read.start;
    int j = 0;
    bool ended = false;
    while (j < read.length && ! ended)
    {
        // 1. Where each position of the chunk reads the frame.
        int planned = 0;
        for (; j < read.length && planned < Plan::chunk; ++j)
        {
            const int at = (readPos + j) & mask;
            float ratio = read.ratio;
            if (j >= coverage)
                ratios[at] = ratio;
            else
                ratio = ratios[at];

            const float g = (float) readFrom;
            if (! (g < (float) n))
            {
                ended = true;
                break;
            }

            // (a framing of 1 divides nothing: skipped, with the same result)
            readFrom += unitFraming ? (double) ratio : (double) ratio / read.framing;
            if (g < 0.0f)
                continue;

            plan.position[planned] = at;
            plan.read[planned] = g;
            ++planned;
        }

        // 2. Each read's frame sample and fraction, four at a time, and the
        // new output's share where a jump fades in.
        int c = 0;
        for (; c + 4 <= planned; c += 4)
        {
            const __m128 g = _mm_loadu_ps (plan.read + c);
            const __m128i i = _mm_cvttps_epi32 (g);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (plan.index + c), i);
            _mm_storeu_ps (plan.fraction + c, _mm_sub_ps (g, _mm_cvtepi32_ps (i)));
        }
        for (; c < planned; ++c)
        {
            plan.index[c] = (int) plan.read[c];
            plan.fraction[c] = plan.read[c] - (float) plan.index[c];
        }
        if (frame.fadeIn != nullptr)
            for (c = 0; c < planned; ++c)
                plan.share[c] = frame.fadeIn->newShare ((plan.position[c] - frame.fadeIn->origin) & mask);

        addPlanned (frame, planned);
    }
    coverage = std::max (coverage, j);
}

void OutputRings::addPlanned (const Frame& frame, int count)
{
    // Frame sample i, read at fraction t towards i + 1, under the synthesis
    // windows at i, for every channel. Each band's weight takes the window
    // product a steady partial carries there: the analysis window where the
    // frame is read times the band's synthesis window. Where any position of
    // the chunk reads between two samples, the whole chunk is read through
    // the sinc in one pass (whole samples come out whole); else the samples
    // are taken as they are. Then four positions at a time, added four at
    // once where they lie side by side in the rings (all but across the
    // ring's wrap), with the same arithmetic as one at a time.
    bool between = false;
    for (int c = 0; c < count && ! between; ++c)
        between = plan.fraction[c] != 0.0f;
    if (between)
        readThroughSinc (frame, count);

    for (int c = 0; c < count; c += 4)
    {
        const int k = std::min (4, count - c);
        const bool sideBySide = k == 4 && plan.position[c + 3] == plan.position[c] + 3;
        if (sideBySide)
        {
            __m128 lowSample[maxChannels], highSample[maxChannels];
            if (between)
                sincReadsAt (frame, c, lowSample, highSample);
            else
                for (int ch = 0; ch < frame.channels; ++ch)
                {
                    lowSample[ch] = readStraight (frame.low[ch], plan.index + c, plan.fraction + c);
                    highSample[ch] = readStraight (frame.high[ch], plan.index + c, plan.fraction + c);
                }
            addSideBySide (frame, c, lowSample, highSample);
            continue;
        }

        for (int e = c; e < c + k; ++e)
        {
            if (! between)
            {
                addOne (frame, e);
                continue;
            }
            // the sinc's reads of this position: low and high of each channel
            const float* read = plan.sincRead + 4 * e;
            const float lowAt[maxChannels] = { read[0], read[2] }, highAt[maxChannels] = { read[1], read[3] };
            addSamples (frame, e, lowAt, highAt);
        }
    }
}

__m128 OutputRings::readStraight (const float* source, const int* i, const float* t)
{
    __m128 s0, s1;
    voiceMath::loadPairs (source, i, s0, s1);
    return _mm_add_ps (s0, _mm_mul_ps (_mm_sub_ps (s1, s0), _mm_loadu_ps (t)));
}

void OutputRings::readThroughSinc (const Frame& frame, int count)
{
    // The frame samples read only grow along a chunk: first the positions
    // whose taps reach before frame sample 0, then those within the frame,
    // then those reaching past sample N - 1 (the taps of sample i + t weigh
    // samples i - 15 .. i + 16).
    static_assert (maxChannels == 2, "the sinc reads four signals: both bands of two channels");
    constexpr int before = SincTable::halfTaps - 1, after = SincTable::halfTaps;
    const int n = frameSize;
    const int second = frame.channels > 1 ? 1 : 0;
    int head = 0;
    while (head < count && plan.index[head] < before)
        ++head;
    int tail = count;
    while (tail > head && plan.index[tail - 1] + after > n - 1)
        --tail;

    if ((head > 0 || tail < count) && ! endsCopied)
        copyEnds (frame);
    // head copy sample m is frame sample headStart + m, tail copy sample m
    // is tailStart + m
    constexpr int headStart = -SincTable::halfTaps;
    const int tailStart = n - 3 * SincTable::halfTaps;
    const float* const heads[4] = { lowEnds[0], highEnds[0], lowEnds[second], highEnds[second] };
    const float* const tails[4] = { lowEnds[0] + endLength, highEnds[0] + endLength, lowEnds[second] + endLength, highEnds[second] + endLength };
    const float* const within[4] = { frame.low[0], frame.high[0], frame.low[second], frame.high[second] };
    frameSinc->readSpan (heads, plan.index, -before - headStart, plan.fraction, head, plan.sincRead);
    frameSinc->readSpan (within, plan.index + head, -before, plan.fraction + head, tail - head, plan.sincRead + 4 * head);
    frameSinc->readSpan (tails, plan.index + tail, -before - tailStart, plan.fraction + tail, count - tail, plan.sincRead + 4 * tail);
}

void OutputRings::sincReadsAt (const Frame& frame, int c, __m128* lowSample, __m128* highSample) const
{
    // from each position's four reads to each signal's four positions
    __m128 r0 = _mm_load_ps (plan.sincRead + 4 * c), r1 = _mm_load_ps (plan.sincRead + 4 * c + 4);
    __m128 r2 = _mm_load_ps (plan.sincRead + 4 * c + 8), r3 = _mm_load_ps (plan.sincRead + 4 * c + 12);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    lowSample[0] = r0;
    highSample[0] = r1;
    if (frame.channels > 1)
    {
        lowSample[1] = r2;
        highSample[1] = r3;
    }
}

void OutputRings::addSideBySide (const Frame& frame, int c, const __m128* lowSample, const __m128* highSample)
{
    const int at = plan.position[c];
    const int* i = plan.index + c;
    const __m128 share = frame.fadeIn != nullptr ? _mm_loadu_ps (plan.share + c) : _mm_set1_ps (1.0f);
    const float* w1 = frame.lowWindow;
    const float* w2 = frame.highWindow;
    const __m128 lowShape = _mm_setr_ps (w1[i[0]], w1[i[1]], w1[i[2]], w1[i[3]]);
    const __m128 lowWindow = _mm_mul_ps (lowShape, share);
    const __m128 highWindow = _mm_mul_ps (_mm_setr_ps (w2[i[0]], w2[i[1]], w2[i[2]], w2[i[3]]), share);
    for (int ch = 0; ch < frame.channels; ++ch)
    {
        float* lo = low[ch] + at;
        float* hi = high[ch] + at;
        _mm_storeu_ps (lo, _mm_add_ps (_mm_loadu_ps (lo), _mm_mul_ps (lowSample[ch], lowWindow)));
        _mm_storeu_ps (hi, _mm_add_ps (_mm_loadu_ps (hi), _mm_mul_ps (highSample[ch], highWindow)));
    }
    // the windows are read where the frame is, so the low one is the analysis window there
    _mm_storeu_ps (lowWeight + at, _mm_add_ps (_mm_loadu_ps (lowWeight + at), _mm_mul_ps (lowShape, lowWindow)));
    _mm_storeu_ps (highWeight + at, _mm_add_ps (_mm_loadu_ps (highWeight + at), _mm_mul_ps (lowShape, highWindow)));
}

void OutputRings::addOne (const Frame& frame, int c)
{
    // (t is 0 here: sample i itself, as readStraight reads it)
    const int i = plan.index[c];
    const float t = plan.fraction[c];
    float lowSample[maxChannels] = {}, highSample[maxChannels] = {};
    for (int ch = 0; ch < frame.channels; ++ch)
    {
        const float* lo = frame.low[ch];
        const float* hi = frame.high[ch];
        lowSample[ch] = lo[i] + (lo[i + 1] - lo[i]) * t;
        highSample[ch] = hi[i] + (hi[i + 1] - hi[i]) * t;
    }
    addSamples (frame, c, lowSample, highSample);
}

void OutputRings::addSamples (const Frame& frame, int c, const float* lowSample, const float* highSample)
{
    const int at = plan.position[c], i = plan.index[c];
    const float share = frame.fadeIn != nullptr ? plan.share[c] : 1.0f;
    const float lowWindow = frame.lowWindow[i] * share, highWindow = frame.highWindow[i] * share;
    lowWeight[at] += frame.lowWindow[i] * lowWindow;
    highWeight[at] += frame.lowWindow[i] * highWindow;
    for (int ch = 0; ch < frame.channels; ++ch)
    {
        low[ch][at] += lowSample[ch] * lowWindow;
        high[ch][at] += highSample[ch] * highWindow;
    }
}

void OutputRings::copyEnds (const Frame& frame)
{
    // head[m] = frame[(m - 16) mod N], tail[m] = frame[(N - 48 + m) mod N]
    // (as readThroughSinc reads them)
    const int n = frameSize, wrap = SincTable::halfTaps, rest = endLength - wrap;
    for (int ch = 0; ch < frame.channels; ++ch)
        for (auto [from, to] : { std::pair { frame.low[ch], lowEnds[ch] }, std::pair { frame.high[ch], highEnds[ch] } })
        {
            std::copy (from + n - wrap, from + n, to);
            std::copy (from, from + rest, to + wrap);
            std::copy (from + n - rest, from + n, to + endLength);
            std::copy (from, from + wrap, to + endLength + rest);
        }
    endsCopied = true;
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
