#pragma once

// A voice's output ahead of the read position: per channel a low-band and a
// high-band ring of 2N samples that synthesis frames overlap-add into, the
// window weight each band has received at every position, and the ratio each
// position reads the frames at. Positions are cleared as they are read, so a
// frame reaching past the earlier ones adds to silence. Built on the message
// thread with its voice; everything else runs on the audio thread.

#include "shifter/ChannelBuffers.h"
#include "shifter/CrossFade.h"
#include "shifter/OwnedBuffer.h"
#include "shifter/SincTable.h"

#include <emmintrin.h>

class OutputRings
{
public:
    static constexpr int maxChannels = ChannelBuffers<float>::channels;

    // From these ratios up a frame holds bins below 0.36 and 0.3 of its rate
    // alone (N / 2r), and is read through SincTable's narrow and narrowest
    // tables: their images stay under those the full table leaves at lower
    // ratios, at three quarters and half of its work.
    static constexpr float narrowSincRatio = 1.39f;
    static constexpr float narrowestSincRatio = 1.67f;

    // One synthesis frame of each band, channel by channel (N + 1 floats each,
    // the last 0), and the synthesis windows it goes out under.
    struct Frame
    {
        const float* low[maxChannels];
        const float* high[maxChannels];
        int channels;
        const float* lowWindow; // also the analysis window the weights count
        const float* highWindow;
        const CrossFade* fadeIn; // the new output's share, or null for all of it
    };

    // How a frame is read into the rings: from frame sample `start` on,
    // moving ratio / framing frame samples per position (each position's
    // ratio; positions no frame has reached yet take `ratio`), for at most
    // `length` positions.
    struct Read
    {
        double start;
        double framing;
        int length;
        float ratio;
    };

    //==============================================================================
    // Set-up (may allocate)

    // Rings for frame size N, cleared, every position at ratio 1; the read
    // position N ahead of the write position 0.
    explicit OutputRings (int frameSize); // [message]

    OutputRings (const OutputRings&) = delete;
    OutputRings& operator= (const OutputRings&) = delete;

    // Clears the samples, weights and ratios (every position at `ratio`);
    // the read position stays.
    void clear (float ratio); // [message]

    //==============================================================================
    // Audio thread

    // The next position to be read, 0 .. 2N - 1, and how far it has moved
    // on since it was at `position`.
    int readPosition() const { return readPos; }
    int positionsSince (int position) const { return (readPos - position) & mask; }

    // Writes the output at the read position (numChannels floats, each band
    // made up for its window weight), clears the position and moves on.
    void readAndClear (float* out, int numChannels) // [audio]
    {
        const int at = readPos;
        const bool exact = coverage > 0 && positionRatio[at] < 1.0f;
        const float lowGain = exact ? exactMakeUpGain (lowWeight[at]) : makeUpGain (lowWeight[at]);
        const float highGain = exact ? exactMakeUpGain (highWeight[at]) : makeUpGain (highWeight[at]);
        for (int ch = 0; ch < numChannels; ++ch)
            out[ch] = low[ch][at] * lowGain + high[ch][at] * highGain;

        // The position is free for the frames one ring turn later, which then
        // add to silence (frames never reach more than N positions ahead).
        for (int ch = 0; ch < maxChannels; ++ch)
            low[ch][at] = high[ch][at] = 0.0f;
        lowWeight[at] = highWeight[at] = 0.0f;
        coverage = coverage > 0 ? coverage - 1 : 0;
        readPos = (readPos + 1) & mask;
    }

    // readAndClear for `count` positions, into out[ch][offset ..].
    void readAndClear (float* const* out, int offset, int count, int numChannels); // [audio]

    // Adds a frame from the read position on (see Read); returns nothing, but
    // the positions it reached keep their ratio for the frames after it.
    void addFrame (const Frame& frame, const Read& read); // [audio]

    // The ratio `offset` positions after the read position reads at: its own
    // where a frame has set it, else `fallback`.
    float ratioAt (int offset, float fallback) const // [audio]
    {
        return offset < coverage ? positionRatio[(readPos + offset) & mask] : fallback;
    }

    // Every position a frame has reached reads at `ratio`.
    bool coveredRatiosAre (float ratio) const; // [audio]

    // Forgets every position's ratio: the next frame sets them anew.
    void forgetRatios() { coverage = 0; } // [audio]

    // Positions from the read position on, up to `reach`, where both bands
    // hold at least `weight`.
    int weightedLength (int reach, float weight) const; // [audio]

    // At a jump: the old output up to the cross-fade is brought to full level
    // and faded out across it; beyond it the rings are cleared.
    void fadeOut (const CrossFade& fade); // [audio]

private:
    // Read-out scale for a position that received window weight w. Steady
    // overlap-add gives about 4 (sum of W1^2 at a hop of N/8), within a few
    // percent; outside 90 .. 110 % of that the samples are scaled to the nearer
    // bound, up by at most 1024x (60 dB: the first samples of a new N-sample
    // frame, where the output of frames 40 times shorter has ended), so a
    // frame-length change leaves neither a hole nor a bump.
    static constexpr float fullWeight = 4.0f;
    static constexpr float lowWeightBound = 0.9f * fullWeight;
    static constexpr float highWeightBound = 1.1f * fullWeight;
    static constexpr float maxMakeUp = 1024.0f;

    static float makeUpGain (float w) // [audio]
    {
        if (w > highWeightBound)
            return highWeightBound / w;
        if (w >= lowWeightBound)
            return 1.0f;
        constexpr float smallest = lowWeightBound / maxMakeUp;
        return lowWeightBound / (w < smallest ? smallest : w);
    }

    // Below ratio 1 the frames are N long but land a synthesis hop of
    // analysisHop / r apart (511.24 samples at -5 st, N = 4096), not the N / 8
    // both bands' windows overlap-add flat at: their sum ripples at the
    // synthesis rate (the narrow high-band arch by up to 1.2 %, lines 50 dB
    // under every high partial). Positions read below ratio 1 are therefore
    // made up for exactly the weight they received, up by at most 1024x.
    static float exactMakeUpGain (float w) // [audio]
    {
        constexpr float smallest = fullWeight / maxMakeUp;
        return fullWeight / (w < smallest ? smallest : w);
    }

    // Where the positions of one chunk of a frame read it: ring position,
    // frame read, sample and fraction (the windows are read at the sample
    // too) and the new output's share (where a jump fades in).
    struct Plan
    {
        static constexpr int chunk = 256;
        int position[chunk];
        float read[chunk];
        int index[chunk];
        float fraction[chunk];
        float share[chunk];
        // where the chunk is read through the sinc: each position's reads of
        // the low and high band of the first channel, then of the second
        alignas (16) float sincRead[4 * chunk];
    };

    void addPlanned (const Frame& frame, int count); // [audio]
    static __m128 makeUpGains (__m128 w, __m128 exact); // [audio]
    // samples i[0 .. 3] read along the straight line to the next, at t[0 .. 3]
    static __m128 readStraight (const float* source, const int* i, const float* t); // [audio]
    void readThroughSinc (const Frame& frame, int count); // [audio]
    // the sinc's reads of positions c .. c + 3, four positions a lane
    void sincReadsAt (const Frame& frame, int c, __m128* lowSample, __m128* highSample) const; // [audio]
    void addSideBySide (const Frame& frame, int c, const __m128* lowSample, const __m128* highSample); // [audio]
    void addOne (const Frame& frame, int c); // [audio]
    void addSamples (const Frame& frame, int c, const float* lowSample, const float* highSample); // [audio]
    void copyEnds (const Frame& frame); // [audio]

    const int frameSize; // N
    const int mask; // 2N - 1
    int readPos; // 0 .. 2N - 1
    // Positions from the read position on whose ratio a frame has set.
    int coverage = 0;

    ChannelBuffers<float> low; // 2N per channel: overlap-added low band
    ChannelBuffers<float> high; // 2N per channel: overlap-added high band
    // 2N each, shared by the channels: the window weight each band has
    // received at every position (analysis window times synthesis window,
    // summed like the samples). Steady overlap-add gives about 4; where a
    // change of frame length leaves less, the read-out is scaled up for it.
    OwnedBuffer<float> lowWeight;
    OwnedBuffer<float> highWeight;
    // 2N: the ratio each position reads the frames at (below ratio 1, over
    // the frame's framing): set by the first frame that reaches the position
    // and kept by every later frame overlapping it, so overlapping frames
    // read each position at the same rate, in phase, even while the ratio glides.
    OwnedBuffer<float> positionRatio;
    Plan plan;

    // Where a position reads the frame between two of its samples, the
    // frame, N-periodic as the inverse transform leaves it, is read through
    // the sinc: where it is, save near either end, where the taps reach round
    // to its other end and read copies of each band's ends instead (made at
    // the first such read of each frame).
    const SincTable& sinc;
    const SincTable& narrowSinc;
    const SincTable& narrowestSinc;
    const SincTable* frameSinc = &sinc; // the one the frame being added is read through
    // the frame's samples -16 .. 47 (head) and N - 48 .. N + 15 (tail), wrapped
    static constexpr int endLength = 2 * SincTable::taps;
    ChannelBuffers<float> lowEnds; // head then tail, endLength each, per channel
    ChannelBuffers<float> highEnds;
    bool endsCopied = false;
};
