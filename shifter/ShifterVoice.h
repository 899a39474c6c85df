#pragma once

// One pitch-and-timbre shifting voice: a phase vocoder over one or two channels
// that shifts the pitch by a ratio R and moves the spectral envelope (the
// formants) by a factor F, one sample frame in and one out per call, N samples
// late at ratio 1. Built, reset and destroyed while the host prepares the
// plug-in; setRatios, processFrame and processBlock run on the audio thread and
// never allocate.
//
// The voice conducts; its parts each keep one job: VoiceTables (windows, band
// split, thresholds), FrameGeometry (hops and lengths at a ratio), OutputRings
// (the overlap-added output), JumpBridge (the cross-fade across jumps) and
// EnvelopeSmoother (the formant shift's envelope). Spectra and phasor arrays
// of N floats are read through SplitSpectrum.

#include "shifter/ChannelBuffers.h"
#include "shifter/CoherenceGain.h"
#include "shifter/EnvelopeSmoother.h"
#include "shifter/FrameGeometry.h"
#include "shifter/HartleyTransform.h"
#include "shifter/JumpBridge.h"
#include "shifter/OutputRings.h"
#include "shifter/OwnedBuffer.h"
#include "shifter/PhasorKernels.h"
#include "shifter/SplitSpectrum.h"
#include "shifter/VoiceTables.h"

#include <cstdint>

class ShifterVoice
{
public:
    static constexpr int maxChannels = ChannelBuffers<float>::channels;

    //==============================================================================
    // Set-up (may allocate)

    // A voice at ratio 1 for frameSize N (2048, 4096 or 8192 samples) at sampleRate
    // (Hz). Every buffer is allocated here and nowhere else.
    ShifterVoice (int frameSize, float sampleRate); // [message]

    ShifterVoice (const ShifterVoice&) = delete;
    ShifterVoice& operator= (const ShifterVoice&) = delete;

    // Clears the signal state of both channels; ring positions, geometry, ratios
    // and tables stay.
    void reset(); // [message]

    //==============================================================================
    // Audio thread

    // Stores the ratios for the next frame: pitchRatio clamped to 1e-10 .. 96 (a
    // not-a-number gives 1e-10), a negative formantFactor becomes 0.001 (a
    // not-a-number is kept and means no formant shift).
    void setRatios (float pitchRatio, float formantFactor); // [audio]

    // Consumes one input frame and writes one output frame; in and out hold
    // numChannels floats, numChannels 1 or 2.
    void processFrame (const float* in, float* out, int numChannels); // [audio]

    // numFrames frames at once, as numFrames calls of setRatios and then
    // processFrame would do them: frame i takes pitchRatios[i] and
    // formantFactors[i], reads in[ch][i] and writes out[ch][i] for each
    // channel ch < numChannels (1 or 2). out may be in. Denormals are
    // flushed for the whole block.
    void processBlock (const float* const* in, float* const* out, int numChannels, int numFrames,
                       const float* pitchRatios, const float* formantFactors); // [audio]

    //==============================================================================
    // Queries, any time

    int frameSize() const { return tables.frameSize; } // N: also the latency, in samples
    float pitchRatio() const { return targetRatio; } // R as last given, clamped
    float formantFactor() const { return targetFormant; } // F as last given
    // The ratio the frames are shaped for: follows pitchRatio at once after a
    // jump, else at the next synthesis.
    float geometryRatio() const { return geometry.ratio; }

private:
    //==============================================================================
    // Lifecycle and per frame (ShifterVoice.cpp)
    void clearSignalState(); // [message]
    // One frame of processFrame, denormals already flushed; numChannels 0 .. 2.
    void step (const float* in, float* out, int numChannels); // [audio]
    // Its parts: the ratio noted at an input position (true for a jump); the
    // rest of the frame; and the samples of `count` frames whose ratios are
    // noted and in which nothing else falls, from `offset` in the block.
    bool noteRatio (int position); // [audio]
    // Moves the analysis counter on to at least `counter`, so the next
    // analysis comes sooner; the input between analyses is still counted.
    void bringAnalysisForward (int counter); // [audio]
    void finishFrame (const float* in, float* out, bool jumped); // [audio]
    void moveSamples (const float* const* in, float* const* out, int offset, int count); // [audio]

    //==============================================================================
    // Analysis (ShifterVoiceAnalysis.cpp)
    int groupedBins() const; // [audio]
    void analyse(); // [audio]
    void frameInput(); // [audio] every channel's analysis frame
    void removeLowMirror (int channel); // [audio]
    struct Phasor
    {
        float re, im;
    };
    struct LowMirror;
    Phasor mirrorTurn (int bin, int peak) const; // [audio]
    float lowDcShare (int peak, double position, float re, float im) const; // [audio]
    void measureLowMirror (LowMirror& mirror, int peak, double position) const; // [audio]
    static void addLowMirror (const SplitSpectrum<float>& spectrum, const LowMirror& mirror, float re, float im, float scale); // [audio]
    void measureMagnitudes (int numBins); // [audio]
    void measureGrowth (int numBins); // [audio]
    void measureReframedGrowth (int numBins, float mapping); // [audio]
    void updateAges(); // [audio]
    bool broadband (int bins) const; // [audio]
    void analysePhases (int channel, bool reframed); // [audio]
    void reframeAdvances (int channel, float oldFraming); // [audio]
    void floorAdvances (int channel); // [audio]
    void shiftFormants(); // [audio]
    const float* steadySkirt (int channel); // [audio]
    // Shapes the bins 0 .. bins - 1 at least, by shapedFormant.
    void shapeRegions (int channel, int bins); // [audio]
    void shapeMissingBins(); // [audio] those a synthesis needs beyond them
    // Around a synthesis whose analysis is older than the geometry allows
    // (always below ratio 1, between two analyses): the input analysed
    // afresh for it, and the last analysis put back.
    void refreshForSynthesis(); // [audio]
    void restoreAnalysis(); // [audio]

    //==============================================================================
    // Synthesis (ShifterVoiceSynthesis.cpp)
    void synthesiseFrame(); // [audio]
    void remapRunningPhases (int channel, float mapping); // [audio]
    void chooseBandMask(); // [audio]
    void findPeakRegions(); // [audio]
    void sumAdvances(); // [audio]
    void measureSteadiness(); // [audio]
    double steadyPartialAt (int peak, float wanderLimit) const; // [audio]
    double measuredBin (int bin) const; // [audio]
    void findSteadyPartials (bool analysed); // [audio]
    int placeLowPeaks(); // [audio]
    int lowestPartial (int end) const; // [audio]
    void joinLowSkirt (int end); // [audio]
    void findLowestPartial(); // [audio]
    float spacingTolerance() const; // [audio]
    double sharedPosition (int peak) const; // [audio]
    bool inNeighbourPartial (int bin, float spacing) const; // [audio]
    void splitPartials(); // [audio]
    void unlockOtherPartials(); // [audio]
    void synthesise (int channel); // [audio]
    bool movesShares() const; // [audio]
    void findNeighbourShares(); // [audio]
    void addNeighbourShares (int channel); // [audio]
    void keepDcBinReal (int channel); // [audio]
    void modelLowSkirt (int channel); // [audio]
    bool skirtHolds (int bin, const float* magnitudes, double& skirt, double& image) const; // [audio]
    int lowSkirtAt (int bin, const float* magnitudes, double& skirt, double& image) const; // [audio]
    void restoreLowMirror (int channel); // [audio]
    bool readAtRatioOne() const; // [audio]
    void realignPeaks (int channel); // [audio]
    void overlapAddFrame(); // [audio]

    //==============================================================================
    // Frame placement, geometry and jumps (ShifterVoicePlacement.cpp)
    void placeNextFrame(); // [audio]
    double placementSpan() const; // [audio]
    double steadyLeadIn() const; // [audio]
    void measurePlacedSpan (double readStart); // [audio]
    void updateGeometry(); // [audio]
    // The age of the analysis a synthesis uses, noted (0 where it analyses
    // afresh); and after each analysis, the frames moved against the
    // analyses where those ages stray from the mean the lead-in allows for.
    void noteAnalysisAge (bool refreshed); // [audio]
    void alignFrames(); // [audio]
    void advanceSynthesisHop(); // [audio]
    void applyRatioJump(); // [audio]
    CrossFade placeCrossFade() const; // [audio]
    void recordOldPhases (int elapsed); // [audio]
    double continuedSpan() const; // [audio]
    void continuePhases (int channel); // [audio]

    //==============================================================================
    // Parts
    const int halfSize; // N / 2: bins per spectrum
    const int inputMask; // N - 1
    VoiceTables tables;
    EnvelopeSmoother smoother; // the formant shift's envelope
    HartleyTransform transform; // of size N
    FrameGeometry geometry; // at the ratio the frames are built for
    OutputRings rings;
    JumpBridge bridge;
    CoherenceGain coherenceGain; // makes up what out-of-phase frames lose
    // The kernel of the per-bin phasor passes: AVX2 where the processor has it.
    phasorKernels::Kernel phasorKernel = phasorKernels::hasAvx2() ? phasorKernels::Kernel::avx2 : phasorKernels::Kernel::sse2;

    //==============================================================================
    // Ratios and counters
    float targetRatio = 1.0f; // R as last given, clamped
    float targetFormant = 1.0f; // F as last given; 1 means no formant processing
    float appliedFormantFactor = 1.0f; // F as applied at the last analysis, else 1
    float outputGain = 0.0f; // 0.26 / N: undoes the inverse transform's factor N
    int inputPos = 0; // 0 .. N-1: where the next input sample and ratio go
    int analysisCounter = 0; // frames since the last analysis, plus analysisBroughtForward
    // Frames the counter was moved on by since the last analysis, to bring an
    // analysis forward (see bringAnalysisForward).
    int analysisBroughtForward = 0;
    int synthesisCounter = 0; // frames since the last synthesis
    int channelCount = maxChannels; // channels of the current frame

    // Frames until the next synthesis, and the fraction of the exact hop
    // carried from one synthesis to the next, so the realised pitch is not
    // that of a truncated hop.
    int synthesisHop = 0;
    float hopRemainder = 0.0f;

    //==============================================================================
    // Per channel
    ChannelBuffers<float> inputRing; // N: the last N input samples
    ChannelBuffers<float> analysisSpectrum; // N: the windowed frame, then its spectrum
    ChannelBuffers<float> magnitude; // N/2: magnitude per bin at the last analysis
    ChannelBuffers<float> shapedMagnitude; // N/2: magnitudes after the formant shift
    ChannelBuffers<float> envelope; // N/2: the smoothed spectral envelope of the formant shift
    ChannelBuffers<float> phaseAdvance; // N (phasors): turn between the last two analyses
    ChannelBuffers<float> lastPhasor; // N (phasors): unit phasor of the last analysis
    ChannelBuffers<float> previousPhasor; // N (phasors): the one before, kept while a new framing is measured
    ChannelBuffers<float> followingAdvance; // N (phasors): after re-measured advances, the plain ones (see reframeAdvances)
    ChannelBuffers<float> outputPhasor; // N (phasors): running output phase
    ChannelBuffers<float> lowBand; // N + 1: low-band spectrum, then its frame; [N] stays 0
    ChannelBuffers<float> highBand; // N + 1: high-band spectrum, then its frame; [N] stays 0

    // The bins above DC the lowest partial's mirror image is taken out of
    // and put back into.
    static constexpr int lowMirrorReach = 64;
    // The lowest steady partial whose mirror image the last analysis took
    // out of the low bins (removeLowMirror), so each synthesis puts it back
    // at the partial's running phase (restoreLowMirror): its peak bin q (0
    // where none was taken out), its position in bins, and the image's value
    // in bins 1 .. bins per unit of i conj (S_q), S_q the partial's value at
    // its peak (see measureLowMirror).
    struct LowMirror
    {
        int peak = 0;
        float position = 0.0f;
        int bins = 0;
        float re[lowMirrorReach + 1] = {};
        float im[lowMirrorReach + 1] = {};
    };
    LowMirror lowMirror[maxChannels];
    // The highest bin the lowest partial's peak is looked for in: the lower
    // the partial, the more its image turns the phases of the bins of its
    // skirt (partials on bin 3 came out with lines 37 dB under them, on bins
    // 5 to 8 55 dB under).
    static constexpr int lowMirrorPeaks = 8;

    //==============================================================================
    // Per bin, shared by the channels
    OwnedBuffer<float> magnitudeSum; // N/2: magnitudes of all channels at the last analysis
    OwnedBuffer<float> newMagnitudeSum; // N/2: the same at this analysis, until it replaces them
    OwnedBuffer<float> heldMagnitudeSum; // N/2: the last analysis's, while a synthesis uses fresher ones
    OwnedBuffer<float> growth; // N/2: each bin's growth since the last analysis
    OwnedBuffer<float> scaledBandMask; // N/2: the band mask at the ratio a frame is read at
    OwnedBuffer<float> partialBandMask; // N/2: the band mask at each bin's partial (see splitPartials)
    OwnedBuffer<float> summedAdvance; // N (phasors): the channels' advances summed by magnitude
    OwnedBuffer<float> lastSummedAdvance; // N (phasors): summedAdvance at the analysis before
    OwnedBuffer<float> frequencyWander; // N/2: how far each bin's advance turns between analyses (smoothed sine)
    OwnedBuffer<float> peakLevel; // N/2: the summed magnitudes of which peaks are found
    OwnedBuffer<float> partialPosition; // N/2: the steady partial each peak holds, in bins, else -1 (steadyPartialAt)
    OwnedBuffer<float> sharePosition; // N/2: partialPosition smoothed over analyses, else -1 (see findSteadyPartials)
    OwnedBuffer<float> peakTurn; // N (phasors): each bin's running phasor over its analysed one
    OwnedBuffer<float> centreTurn; // N (phasors): each bin centre's turn at centreTurnBin per bin (see findSteadyPartials)
    float centreTurnBin = -1.0f; // the turn per bin it was made for; negative for none
    OwnedBuffer<std::uint8_t> binAge; // N/2: analyses since the last transient, up to 255
    OwnedBuffer<std::uint8_t> onsetAge; // N/2: analyses since the bin's last onset (see updateAges), up to 255
    OwnedBuffer<float> ratioHistory; // N: targetRatio recorded per input sample

    // Why the bin's running phase restarts from its analysed phase.
    // restartedNow: a transient (or a silent bin) at the newest analysis;
    // restartPending: at any analysis since the last synthesis, so a restart
    // is not lost when several analyses fall between two syntheses.
    static constexpr std::uint8_t restartedNow = 1;
    static constexpr std::uint8_t restartPending = 2;
    OwnedBuffer<std::uint8_t> binRestart;

    // Rebuilt at every synthesis from the summed magnitudes: the local peak
    // whose region the bin belongs to, and how its running phase moves on.
    // Peaks advance (or restart after a transient); every other bin that
    // carries the peak's partial (its measured frequency within half a bin of
    // the peak's) takes the peak's running phase plus its own analysed offset
    // from the peak, so the bins of one partial stay coherent whatever their
    // transients and the ratio. Bins holding another partial follow the
    // strongest of them the same way (see unlockOtherPartials). Above ratio 1
    // the peaks are found on magnitudes weighted by how steady each bin's
    // frequency is (measureSteadiness), and a bin holding shares of two close
    // partials turns each with its own (addNeighbourShares).
    enum PhaseMode : std::uint8_t
    {
        advancePhase = 0,
        restartPhase = 1,
        lockToPeak = 2
    };
    OwnedBuffer<std::int32_t> binPeak;
    OwnedBuffer<std::uint8_t> phaseMode;

    // The bins in the main lobe of a neighbouring peak's partial, found once a
    // synthesis for all channels (findNeighbourShares): the peak, the bin, the
    // partial the bin follows and the window's share of the peak in the bin.
    // A partial's main lobe (under 1.5 bins either side) holds at most three.
    struct NeighbourShare
    {
        std::int32_t peak, bin, follows;
        float share;
    };
    static constexpr int sharesPerPartial = 3;
    OwnedBuffer<NeighbourShare> neighbourShares; // 3 N/2
    int neighbourShareCount = 0;
    bool peaksStale = true; // an analysis or a new activeBins since binPeak was built
    // The span (frame samples) of the advances frequencyWander last took in,
    // and the analyses still to come before it compares advances again.
    double wanderSpan = 0.0;
    int wanderWait = 1;
    // The lowest partial whose skirt the bins below it take (joinLowSkirt,
    // modelLowSkirt); 0 for none.
    int skirtPartial = 0;

    //==============================================================================
    // Framing and placement

    // Where the next frame's read starts, in frame samples: negative while
    // it runs through its lead-in; see placeNextFrame.
    double framePhase = 0.0;

    // Below ratio 1 each analysis frame is read stretched at one ratio, its
    // framing (the geometry's ratio; 1 at ratio 1 and above), so its phases
    // belong to one frequency scale. analysisFraming: the last analysis's;
    // synthesisFraming: that of the analysis the last synthesis used.
    // analysisSpan: input frames between the last two analyses. advanceSpan:
    // the frames (input samples, or frame samples at 1 and above) the phase
    // advances cover; one analysis hop unless a change of framing re-measured
    // them (see reframeAdvances) or a jump continued them (continuePhases).
    float analysisFraming = 1.0f;
    float synthesisFraming = 1.0f;
    int analysisSpan = 0;
    double advanceSpan = 0.0;
    // Re-measured advances carry only the first synthesis after them to the
    // new frames; any later synthesis before the next analysis takes
    // followingAdvance, over followingSpan (see reframeAdvances).
    bool advancesReframed = false;
    bool reframedAdvancesUsed = false; // by a synthesis since the analysis
    double followingSpan = 0.0;
    // Below ratio 1 and across ratio 1, where the next frame is placed a whole
    // synthesis hop on (spanPlaced): the input between the starts of the last
    // synthesised frame's read and the next's (see measurePlacedSpan).
    // Otherwise the next frame is placed one analysis hop of reading on.
    double placedSpan = 0.0;
    bool spanPlaced = false;
    // The syntheses' analysis ages over the analysis hops since the last
    // look (see alignFrames), at ageRatio, and whether they were looked at
    // since that ratio came.
    double ageSum = 0.0;
    int agedSyntheses = 0;
    int agedHops = 0;
    float ageRatio = 0.0f;
    bool agesLooked = false;
    // A move of the frames found due and waiting for an onset (frame
    // samples; see alignFrames).
    double frameMoveDue = 0.0;
    // Whether the last frame was placed at the lead-in the ratio asks for:
    // while it moves there, the ages say nothing of the steady places.
    bool leadInSettled = false;
    // Frames left whose high band goes under W1 because a frame was read out
    // of its steady shape (see synthesiseFrame).
    int squeezedFrames = 0;
    // The band mask the frame being synthesised uses: the table's, or
    // scaledBandMask (chooseBandMask).
    const float* frameBandMask = nullptr;

    // The formant shift shapes only the bins a synthesis needs: shapedBins
    // of shapedMagnitude hold the shape for the formant factor shapedFormant
    // (see shapeRegions).
    int shapedBins = 0;
    float shapedFormant = 1.0f;
};
