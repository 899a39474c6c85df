#pragma once

// One pitch-and-timbre shifting voice: a phase vocoder over one or two channels
// that shifts the pitch by a ratio R and moves the spectral envelope (the
// formants) by a factor F, one sample frame in and one out per call, N samples
// late at ratio 1. Built, reset and destroyed while the host prepares the
// plug-in; setRatios and processFrame run on the audio thread and never allocate.
//
// Spectra and phasor arrays of N floats hold bin k's real part at index k and its
// imaginary part at index N/2 + k (the pairing HartleyTransform::forward leaves).

#include "shifter/HartleyTransform.h"

#include <cstdint>

class ShifterVoice
{
public:
    //==============================================================================
    // Set-up (may allocate)

    // A voice at ratio 1 for frameSize N (2048, 4096 or 8192 samples) at sampleRate
    // (Hz). Every buffer is allocated here and nowhere else.
    ShifterVoice (int frameSize, float sampleRate); // [message]
    ~ShifterVoice(); // [message]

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

    //==============================================================================
    static constexpr int maxChannels = 2;

    int frameSize = 0; // N, in samples
    int doubleSize = 0; // 2N: the output ring's length
    int outputMask = 0; // 2N - 1
    int inputMask = 0; // N - 1
    int halfSize = 0; // N / 2: bins per spectrum

    float formantFactor = 1.0f; // F as last given; 1 means no formant processing
    float appliedFormantFactor = 1.0f; // F as applied at the last analysis, else 1
    int analysisHop = 0; // frames between analyses
    float outputGain = 0.0f; // 0.26 / N: undoes the inverse transform's factor N
    int inputPos = 0; // 0 .. N-1: where the next input sample and ratio go
    int outputPos = 0; // 0 .. 2N-1: the sample read out is at outputPos - N
    int analysisCounter = 0; // frames since the last analysis
    int synthesisCounter = 0; // frames since the last synthesis
    float currentRatio = 1.0f; // the ratio the frame geometry is built for
    float targetRatio = 1.0f; // R as last given, clamped
    int synthesisLength = 0; // L: output samples one synthesis frame covers
    int activeBins = 0; // bins analysed and synthesised; the rest are silent
    int synthesisHop = 0; // frames until the next synthesis
    int overlapLength = 0; // L - synthesisHop: the leading part that is added, not stored

    float* inputRing[maxChannels] {}; // N floats: the last N input samples
    float* outputRing[maxChannels] {}; // 2N floats: overlap-added output, low band
    float* highOutputRing[maxChannels] {}; // 2N floats: overlap-added output, high band
    float* lowSpectrum[maxChannels] {}; // N + 1 floats: frame/spectrum, then low band; [N] stays 0
    float* highSpectrum[maxChannels] {}; // N + 1 floats: high band; [N] stays 0
    float* magnitude[maxChannels] {}; // N/2: magnitude per bin at the last analysis
    float* phaseAdvance[maxChannels] {}; // N (phasors): turn between the last two analyses
    float* shapedMagnitude[maxChannels] {}; // N/2: magnitudes after the formant shift
    float* lastPhasor[maxChannels] {}; // N (phasors): unit phasor of the last analysis
    float* outputPhasor[maxChannels] {}; // N (phasors): running output phase

    float* bandMask = nullptr; // N/2: low-band share of each bin, 0 .. 1
    float* analysisWindow = nullptr; // N: W1, also the low band's synthesis window
    float* highBandWindow = nullptr; // N: W2, the high band's synthesis window
    float* magnitudeSum = nullptr; // N/2: magnitudes of all channels at the last analysis
    float* workBuffer = nullptr; // N/2: magnitude sums, then growth ratios, then envelope
    float* secondEnvelope = nullptr; // N/2: channel 1's envelope, smoothed alongside channel 0's
    std::uint8_t* binAge = nullptr; // N/2: analyses since the last transient, wraps 255 -> 0
    float* ratioHistory = nullptr; // N: targetRatio recorded per input sample
    float* transientThreshold = nullptr; // N/2: growth above which a bin is a transient
    float* smoothingCoefficient = nullptr; // N/2: pole of the envelope smoothing per bin

    HartleyTransform transform; // of size N
    int channelCount = maxChannels; // channels of the current frame

    // Per bin, shared by both channels: why the bin's running phase restarts from
    // its analysed phase. restartedNow: a transient (or a silent bin) at the newest
    // analysis; restartPending: at any analysis since the last synthesis, so a
    // restart is not lost when several analyses fall between two syntheses.
    static constexpr std::uint8_t restartedNow = 1;
    static constexpr std::uint8_t restartPending = 2;
    std::uint8_t* binRestart = nullptr;

    // Per bin, rebuilt at every synthesis from the summed magnitudes: the local
    // peak whose region the bin belongs to, and how its running phase moves on.
    // Peaks advance (or restart after a transient); every other bin that
    // carries the peak's partial (its measured frequency within half a bin of
    // the peak's) takes the peak's running phase plus its own analysed offset
    // from the peak, so the bins of one partial stay coherent whatever their
    // transients and the ratio. A bin holding another partial advances alone.
    enum PhaseMode : std::uint8_t
    {
        advancePhase = 0,
        restartPhase = 1,
        lockToPeak = 2
    };
    std::int32_t* binPeak = nullptr;
    std::uint8_t* phaseMode = nullptr;
    bool peaksStale = true; // an analysis or a new activeBins since binPeak was built

    // The synthesis hop that makes analysisHop / hop equal the ratio exactly, and
    // the fraction carried from one synthesis to the next, so the realised pitch
    // is not that of a truncated hop.
    float exactSynthesisHop = 0.0f;
    float hopRemainder = 0.0f;

    // The ratio each output ring position reads the frames at (2N floats;
    // below ratio 1, over the frame's framing): set by the first frame that
    // reaches the position and kept by every later frame overlapping it, so
    // overlapping frames read each position at the same rate, in phase, even
    // while the ratio glides.
    // ratioCoverage: positions from the read position on that have theirs.
    float* outputRatio = nullptr;
    int ratioCoverage = 0;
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
    // them (see reframeAdvances).
    float analysisFraming = 1.0f;
    float synthesisFraming = 1.0f;
    int analysisSpan = 0;
    double advanceSpan = 0.0;
    // Below ratio 1 and across ratio 1, where the next frame is placed a whole
    // synthesis hop on (spanPlaced): the input between the starts of the last
    // synthesised frame's read and the next's (see measurePlacedSpan).
    double placedSpan = 0.0;
    bool spanPlaced = false;
    // The band mask the frame being synthesised uses: bandMask, or its copy
    // in workBuffer scaled to the ratio the frame is read at (chooseBandMask).
    const float* frameBandMask = nullptr;

    // A ratio step bigger than a glide: the frames read the input with the new
    // ratio throughout (ratioHistory refilled), and the first new frame continues
    // the old output's phases (see continueAcrossJump).
    bool ratioJumped = false;
    bool jumpedSinceSynthesis = false; // the next synthesis overlaps by what elapsed
    bool synthesiseNext = false; // old frames end before the new hop: synthesise now
    // Frames left that put their high band under W1: after a jump to longer
    // frames, W2 (a centred arch) would leave the high band empty until the new
    // frames' middles arrive.
    int wideHighBandFrames = 0;
    int framesSinceJump = 0; // frames since a jump was last bridged, up to N
    // Set at a jump until the first new frame is synthesised: that frame's
    // running phases are set to meet the old output in phase at the centre of
    // their short cross-fade, rather than restarted. Two independently phased
    // copies of nearly the same tone would cancel in the cross-fade; further
    // apart, they would still beat. jumpFramingRatio (the old analysis framing over the
    // new) maps each new bin to the old bin that held the same frequency.
    bool continueAcrossJump = false;
    float jumpFramingRatio = 1.0f;

    // The cross-fade of a jump, in output samples from crossFadeOrigin (the
    // output ring position read next when the jump came): the old output alone
    // before crossFadeStart, the new alone from crossFadeStart + crossFadeLength.
    // fadingIn: new frames are still being added under it.
    int crossFadeOrigin = 0;
    int crossFadeStart = 0;
    int crossFadeLength = 0;
    bool fadingIn = false;

    // 2N each, shared by the channels: the window weight each band's output ring
    // has received at every position (analysis window times synthesis window,
    // summed like the samples). Steady overlap-add gives about 4; where a change
    // of frame length leaves less, the read-out is scaled up to make up for it.
    float* lowWeight = nullptr;
    float* highWeight = nullptr;

private:
    void allocateBuffers(); // [message]
    void freeBuffers(); // [message]
    void setRatioOneGeometry(); // [message]
    void buildTables (float sampleRate); // [message]

    void analyse(); // [audio]
    void frameInput (int channel); // [audio]
    void measureMagnitudes (int numBins); // [audio]
    void measureGrowth (int numBins); // [audio]
    void measureReframedGrowth (int numBins, float mapping); // [audio]
    void updateAges(); // [audio]
    void analysePhases (int channel, bool reframed); // [audio]
    void reframeAdvances (int channel, float oldFraming); // [audio]
    void shiftFormants(); // [audio]

    void synthesiseFrame(); // [audio]
    void remapRunningPhases (int channel, float mapping); // [audio]
    void chooseBandMask(); // [audio]
    void findPeakRegions(); // [audio]
    void unlockOtherPartials(); // [audio]
    void synthesise (int channel); // [audio]
    void lockBinsToPeaks (int channel); // [audio]
    void keepDcBinReal (int channel); // [audio]
    bool readAtRatioOne() const; // [audio]
    void realignPeaks (int channel); // [audio]
    void overlapAddFrame(); // [audio]
    void addStretchedFrame (int o); // [audio]
    void addCompressedFrame (int o); // [audio]
    void addToRings (int at, int i, float t, int wi, bool interpolate); // [audio]
    bool lengthFloored() const; // [audio]
    void placeNextFrame(); // [audio]
    double steadyLeadIn() const; // [audio]
    void measurePlacedSpan (double readStart); // [audio]
    void applyRatioJump(); // [audio]
    void placeCrossFade(); // [audio]
    float crossFadeShare (int x) const; // [audio]
    int crossFadeCentre() const; // [audio]
    void settleOldOutput(); // [audio]
    void recordOldPhases (int elapsed); // [audio]
    void continuePhases (int channel); // [audio]
    void updateGeometry(); // [audio]
    void advanceSynthesisHop(); // [audio]

    int groupedBins() const; // [audio]
};
