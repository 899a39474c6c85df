#pragma once

// Makes up the level that bins lose when the frames overlapping an output
// position add out of phase. The overlap-add is normalised for coherent frames
// (a steady partial adds in phase across the eight frames over each position),
// but a bin whose running phase does not turn as its own analysed phase did
// (locked to a peak of another frequency, or restarted: most bins of noise)
// adds partly at random. Per bin, each synthesis's miss (the turn between its
// synthesised and its analysed advance); two frames d syntheses apart agree
// by the real part of the product of the misses between them, smoothed over
// the syntheses. With each band's window overlap that gives the share of its
// coherent power the bin keeps, and the gain that makes it up. Measured and
// applied only while the ratio holds still away from 1: the gain fades out
// when the ratio glides or jumps and stays out at ratio 1, which goes through
// untouched; after a bin's onset it comes back only once the frames across
// the onset have passed. Built on the message thread with its voice;
// everything else runs on the audio thread.

#include "shifter/OwnedBuffer.h"

#include <cstdint>

class CoherenceGain
{
public:
    // Overlapping frames at a hop of N/8: d syntheses apart, up to this.
    static constexpr int overlapFrames = 8;
    // Agreements are measured up to frames this many syntheses apart (c_d
    // falls off fast: frames 5 .. 7 apart make 2 % of the coherent power).
    static constexpr int measuredLags = 4;
    static constexpr int historySlots = measuredLags + 1;

    // How a band's frames overlap (see measureOverlap in the .cpp): c_d, the
    // share of the coherent power in products of frames d apart (the last
    // counting those further apart too), and the share a frame that has lost
    // its shape keeps.
    struct BandOverlap
    {
        float shares[measuredLags + 1] {};
        float spread = 1.0f;
    };

    enum class Kernel
    {
        sse2,
        avx2
    };

    // For frame size N, with the analysis window W1 (the low band's synthesis
    // window too) and the high band's synthesis window W2, N floats each; the
    // AVX2 kernel where the processor has it.
    CoherenceGain (int frameSize, const float* analysisWindow, const float* highBandWindow); // [message]

    CoherenceGain (const CoherenceGain&) = delete;
    CoherenceGain& operator= (const CoherenceGain&) = delete;

    // The kernel measure and endFrame use: AVX2 only where the processor has
    // it. Both give the same bits.
    void useKernel (Kernel kernel); // [message]
    Kernel kernel() const { return current; }
    static bool hasAvx2(); // [any thread]

    // Every bin coherent again, no gain.
    void reset(); // [message]

    //==============================================================================
    // Audio thread, once per synthesis

    // Starts a synthesis: steady (the ratio holds still away from 1 and the
    // frames are in their steady shape) measures and fades the gain in,
    // otherwise the measure holds and the gain fades out. hop: output
    // samples since the last synthesis; analysed: an analysis came since.
    // level: the bins' magnitudes summed over the channels, as the frame
    // synthesises them. partials: where known, the peak each bin belongs to
    // and the steady partial each peak holds (negative for none).
    struct Partials
    {
        const std::int32_t* peakOf = nullptr;
        const float* positionAt = nullptr;
    };
    void beginFrame (bool steady, int hop, bool analysed, const float* level, const Partials& partials, int bins); // [audio]

    // Per channel, around the running phases' update: keep the phasors (N
    // floats, split as SplitSpectrum) before it; then compare the new ones'
    // turn with the analysed advances, weighted by the bins' magnitudes.
    void keepRunning (const float* running); // [audio]
    void measure (const float* running, const float* advance, const float* magnitude, int bins, bool firstChannel); // [audio]

    // After every channel: updates the bins' agreements and what they make
    // up, for the next frame; bandMask: the low band's share of each bin.
    void endFrame (const float* bandMask, int bins); // [audio]

    // N/2 gains, one per bin, for the frame begun: exactly 1 while no gain
    // is in.
    const float* binGains() const { return gains; }

    //==============================================================================
    // Queries

    bool active() const { return share > 0.0f; } // any gain in

    //==============================================================================
    // What the kernels' per-bin passes read and write (see CoherenceGainPasses.h)
    struct Passes
    {
        static constexpr int bandCount = 3;
        enum Band
        {
            low,
            high,
            cross
        };

        int halfSize;
        const int* slots; // the history's offsets, newest first
        const float* previous;
        float *missRe, *missIm, *weight;
        float *analysedLevel, *earlierLevel;
        float *lagSums, *lagWeights, *levels, *historyRe, *historyIm, *madeUp;
        float *trust, *gains;
        float smoothing, steadyRise, agreedRange, onsetRise, quietestShare;
        int neighbourhood;
        float shares[bandCount][measuredLags + 1]; // each band's c_d
        float spread[bandCount]; // the share a frame that lost its shape keeps
    };

    // What beginFrame's per-bin pass reads besides (see beginFrame).
    struct Begin
    {
        const float* level;
        Partials partials;
        const float* blockPeak; // each block's mean level
        int blocks;
        float share;
        float trustStep; // how far a settled bin's trust grows
        bool analysed;
    };

private:
    Passes passes (const int* slots) const; // [audio]

    const int frameSize; // N
    const int halfSize;
    Kernel current = Kernel::sse2;
    bool measuring = false;
    float share = 0.0f; // how far the gain is in, 0 .. 1
    int steadySamples = 0; // output samples the ratio has held still for, up to N
    int newest = 0; // the history's slot of the newest miss

    BandOverlap lowOverlap, highOverlap, crossOverlap;

    OwnedBuffer<float> previous; // N: the running phasors before the update
    OwnedBuffer<float> missRe, missIm; // N/2 each: this synthesis's misses, summed by magnitude
    OwnedBuffer<float> weight; // N/2: their magnitudes
    OwnedBuffer<float> trust; // N/2: how far the gain is in since the bin's last onset, 0 .. 1
    OwnedBuffer<float> analysedLevel; // N/2: the level at the newest analysis
    OwnedBuffer<float> earlierLevel; // N/2: and at the one before
    OwnedBuffer<float> lagSums; // 4 x N/2: smoothed agreement at lags 1 .. 4 times both levels
    OwnedBuffer<float> lagWeights; // 4 x N/2: smoothed products of both levels
    OwnedBuffer<float> levels; // 5 x N/2: the last syntheses' levels
    OwnedBuffer<float> historyRe, historyIm; // 5 x N/2 each: the last misses, unit phasors
    OwnedBuffer<float> madeUp; // N/2: the gain the agreements ask for, less 1
    OwnedBuffer<float> blockPeak; // N/32 + 1: the strongest level of each block of 16 bins
    OwnedBuffer<float> gains; // N/2: this frame's
    bool gainsAtOne = true;
};

// The per-bin passes over bins from .. to - 1 (multiples of 4), by kernel;
// defined in CoherenceGain.cpp and CoherenceGainAvx2.cpp.
void coherenceBeginFrameSse2 (const CoherenceGain::Passes& passes, const CoherenceGain::Begin& begin, int from, int to); // [audio]
void coherenceBeginFrameAvx2 (const CoherenceGain::Passes& passes, const CoherenceGain::Begin& begin, int from, int to); // [audio]
void coherenceMeasureSse2 (const CoherenceGain::Passes& passes, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to); // [audio]
void coherenceMeasureAvx2 (const CoherenceGain::Passes& passes, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to); // [audio]
void coherenceEndFrameSse2 (const CoherenceGain::Passes& passes, const float* bandMask, int from, int to); // [audio]
void coherenceEndFrameAvx2 (const CoherenceGain::Passes& passes, const float* bandMask, int from, int to); // [audio]
