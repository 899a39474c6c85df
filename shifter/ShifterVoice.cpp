#include "shifter/ShifterVoice.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>

using namespace voiceMath;

namespace
{
    // 0.26 / N cancels the inverse transform's factor N; both bands overlap-add
    // to about four windows' worth at a hop of N/8, so ratio 1 comes out ~1.04x.
    constexpr float gainTimesSize = 0.26f;

    // Ratio limits: beyond 96 or below 1e-10 the geometry stops following anyway.
    constexpr float minRatio = 1e-10f;
    constexpr float maxRatio = 96.0f;
    // A negative formant factor is replaced by this small positive one.
    constexpr float negativeFormantFactor = 0.001f;

    // Input samples beyond this are clamped and non-finite ones read as silence:
    // the sums of N such samples, squared, stay far inside float range, so no
    // input can make the voice's state non-finite. 1e9 is +180 dB over full scale.
    constexpr float inputLimit = 1e9f;

    template <typename T>
    void clearArray (T* data, int count, T value = {})
    {
        std::fill (data, data + count, value);
    }

    inline float sanitise (float x) // [audio]
    {
        if (! std::isfinite (x))
            return 0.0f;
        return std::clamp (x, -inputLimit, inputLimit);
    }

    // sanitise, four samples at a time: finite samples (magnitude at most the
    // largest float) clamped, the rest 0.
    void sanitiseInto (const float* from, float* to, int count) // [audio]
    {
        const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 low = _mm_set1_ps (-inputLimit), high = _mm_set1_ps (inputLimit);
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const __m128 x = _mm_loadu_ps (from + i);
            const __m128 finite = _mm_cmple_ps (_mm_and_ps (x, magnitude), largest);
            const __m128 clamped = _mm_min_ps (_mm_max_ps (x, low), high);
            _mm_storeu_ps (to + i, _mm_and_ps (finite, clamped));
        }
        for (; i < count; ++i)
            to[i] = sanitise (from[i]);
    }
}

//==============================================================================
// Set-up (may allocate)

ShifterVoice::ShifterVoice (int size, float sampleRate)
    : halfSize (size / 2),
      inputMask (size - 1),
      tables (size, sampleRate),
      smoother (tables.smoothingCoefficient, size / 2),
      transform (size),
      geometry (size, 1.0f),
      rings (size),
      bridge (size),
      coherenceGain (size, tables.analysisWindow, tables.highBandWindow),
      inputRing (size),
      analysisSpectrum (size),
      magnitude (size / 2),
      shapedMagnitude (size / 2),
      envelope (size / 2),
      phaseAdvance (size),
      lastPhasor (size),
      previousPhasor (size),
      followingAdvance (size),
      outputPhasor (size),
      lowBand (size + 1),
      highBand (size + 1),
      magnitudeSum (size / 2),
      newMagnitudeSum (size / 2),
      heldMagnitudeSum (size / 2),
      growth (size / 2),
      scaledBandMask (size / 2),
      partialBandMask (size / 2),
      summedAdvance (size),
      lastSummedAdvance (size),
      frequencyWander (size / 2),
      peakLevel (size / 2),
      partialPosition (size / 2),
      sharePosition (size / 2),
      peakTurn (size),
      centreTurn (size),
      binAge (size / 2),
      onsetAge (size / 2),
      ratioHistory (size),
      binRestart (size / 2),
      binPeak (size / 2),
      phaseMode (size / 2),
      neighbourShares (sharesPerPartial * (size / 2))
{
    synthesisHop = geometry.synthesisHop;
    outputGain = gainTimesSize / (float) size;
    clearSignalState();

    // Nothing reads a running phase before a restart sets it, but a fresh voice
    // should hold no undefined memory at all.
    for (int ch = 0; ch < maxChannels; ++ch)
        clearArray<float> (outputPhasor[ch], size);
}

void ShifterVoice::reset()
{
    clearSignalState();
}

void ShifterVoice::clearSignalState()
{
    const int n = frameSize();
    clearArray<float> (ratioHistory, n, targetRatio);
    clearArray<std::uint8_t> (binAge, halfSize);
    clearArray<std::uint8_t> (onsetAge, halfSize);
    clearArray<std::uint8_t> (binRestart, halfSize);
    clearArray<std::uint8_t> (phaseMode, halfSize, advancePhase);
    for (int k = 0; k < halfSize; ++k)
        binPeak[k] = k;
    peaksStale = true;
    wanderSpan = 0.0;
    wanderWait = 1;
    skirtPartial = 0;
    clearArray<float> (magnitudeSum, halfSize);
    clearArray<float> (newMagnitudeSum, halfSize);
    clearArray<float> (heldMagnitudeSum, halfSize);
    clearArray<float> (growth, halfSize);
    clearArray<float> (scaledBandMask, halfSize);
    clearArray<float> (partialBandMask, halfSize);
    clearArray<float> (summedAdvance, n);
    clearArray<float> (lastSummedAdvance, n);
    clearArray<float> (frequencyWander, halfSize, 1.0f);
    clearArray<float> (peakLevel, halfSize);
    clearArray<float> (partialPosition, halfSize, -1.0f);
    clearArray<float> (sharePosition, halfSize, -1.0f);
    clearArray<float> (peakTurn, n);
    rings.clear (targetRatio);
    framePhase = 0.0;
    analysisFraming = synthesisFraming = geometry.framing();
    analysisSpan = geometry.analysisHop;
    advanceSpan = placedSpan = followingSpan = (double) geometry.analysisHop;
    advancesReframed = reframedAdvancesUsed = false;

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        clearArray<float> (inputRing[ch], n);
        clearArray<float> (analysisSpectrum[ch], n);
        clearArray<float> (magnitude[ch], halfSize);
        clearArray<float> (shapedMagnitude[ch], halfSize);
        clearArray<float> (envelope[ch], halfSize);
        clearArray<float> (phaseAdvance[ch], n);
        clearArray<float> (lastPhasor[ch], n);
        clearArray<float> (previousPhasor[ch], n);
        clearArray<float> (followingAdvance[ch], n);
        clearArray<float> (lowBand[ch], n + 1);
        clearArray<float> (highBand[ch], n + 1);
        lowMirror[ch].peak = 0;
    }
    shapedBins = halfSize; // all 0, as cleared

    analysisCounter = synthesisCounter = 0;
    analysisBroughtForward = 0;
    ageSum = 0.0;
    agedSyntheses = agedHops = 0;
    ageRatio = 0.0f;
    agesLooked = false;
    leadInSettled = false;
    frameMoveDue = 0.0;
    squeezedFrames = 0;
    bridge.reset();
    coherenceGain.reset();
}

//==============================================================================
// Audio thread

void ShifterVoice::setRatios (float pitchRatio, float newFormantFactor)
{
    targetFormant = newFormantFactor < 0.0f ? negativeFormantFactor : newFormantFactor;

    if (std::isnan (pitchRatio))
        targetRatio = minRatio;
    else
        targetRatio = std::clamp (pitchRatio, minRatio, maxRatio);
}

void ShifterVoice::processFrame (const float* in, float* out, int numChannels)
{
    juce::ScopedNoDenormals noDenormals;
    step (in, out, std::clamp (numChannels, 0, maxChannels));
}

void ShifterVoice::processBlock (const float* const* in, float* const* out, int numChannels, int numFrames,
                                 const float* pitchRatios, const float* formantFactors)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = std::clamp (numChannels, 0, maxChannels);
    channelCount = channels;
    int i = 0;
    while (i < numFrames)
    {
        // Up to the frame before the next analysis or synthesis is due, the
        // frames only move samples, unless a jump comes: their ratios first,
        // then their samples at once.
        const int quiet = std::min (geometry.analysisHop - analysisCounter, synthesisHop - synthesisCounter) - 1;
        const int run = std::clamp (quiet, 0, numFrames - i);
        int moved = 0;
        bool jumped = false;
        for (; moved < run && ! jumped; ++moved)
        {
            setRatios (pitchRatios[i + moved], formantFactors[i + moved]);
            jumped = noteRatio ((inputPos + moved) & inputMask);
        }
        if (jumped)
            --moved; // that frame's ratio is noted; it goes on below

        moveSamples (in, out, i, moved);
        i += moved;
        if (i == numFrames)
            break;

        // The frame that jumps, or whose analysis or synthesis is due.
        float frameIn[maxChannels] = {}, frameOut[maxChannels] = {};
        for (int ch = 0; ch < channels; ++ch)
            frameIn[ch] = in[ch][i];
        if (! jumped)
        {
            setRatios (pitchRatios[i], formantFactors[i]);
            jumped = noteRatio (inputPos);
        }
        finishFrame (frameIn, frameOut, jumped);
        for (int ch = 0; ch < channels; ++ch)
            out[ch][i] = frameOut[ch];
        ++i;
    }
}

void ShifterVoice::step (const float* in, float* out, int numChannels)
{
    channelCount = numChannels;
    finishFrame (in, out, noteRatio (inputPos));
}

bool ShifterVoice::noteRatio (int position)
{
    // A step bigger than a glide is bridged as a jump.
    const bool jumped = bridge.isJump (ratioHistory[(position - 1) & inputMask], targetRatio);
    ratioHistory[position] = targetRatio;
    return jumped;
}

void ShifterVoice::bringAnalysisForward (int counter)
{
    // The span between analyses is what a re-measured advance is divided by:
    // counted with the frames skipped, a partial's frequency came out wrong
    // across ratio 1 and a fast glide there cancelled against the frames
    // before it (1/16 -> 4 over 100 ms at N = 4096 dipped 12 dB).
    if (counter <= analysisCounter)
        return;
    analysisBroughtForward += counter - analysisCounter;
    analysisCounter = counter;
}

void ShifterVoice::finishFrame (const float* in, float* out, bool jumped)
{
    // 1. The input sample in, the output sample that is due out.
    for (int ch = 0; ch < channelCount; ++ch)
        inputRing[ch][inputPos] = sanitise (in[ch]);
    rings.readAndClear (out, channelCount);
    inputPos = (inputPos + 1) & inputMask;

    if (jumped)
        applyRatioJump();

    // 2. An analysis when its hop is due.
    if (++analysisCounter >= geometry.analysisHop)
    {
        analysisSpan = analysisCounter - analysisBroughtForward;
        analysisCounter = analysisBroughtForward = 0;
        analyse();
        alignFrames();
    }

    // 3. A synthesis when its hop is due, or at once after a jump: the frame
    // lands however many samples after the last one have passed.
    // Below ratio 1 several analyses fall between two syntheses, and the
    // newest may be up to a hop old: a frame built from it would carry the
    // input that much later than it is placed for (frames at ratio 0.75 came
    // 1.9 ms late; at 0.5 and 0.25, where the hops divide, on time). Just
    // above ratio 1 a lead-in short of the analyses' mean age (see
    // steadyLeadIn) would leave the frames late the same way (bursts at
    // ratio 1.004 came up to 4.8 ms late). A synthesis whose analysis is
    // older than the geometry allows then takes its magnitudes and analysed
    // phases from the input as it is now; its phases still turn by the
    // advances over a whole hop, and the analyses go on as before.
    if (++synthesisCounter >= synthesisHop || jumped)
    {
        synthesisCounter = 0;
        const bool refreshed = analysisCounter > geometry.analysisAgeLimit && ! jumped;
        noteAnalysisAge (refreshed);
        if (refreshed)
            refreshForSynthesis();
        synthesiseFrame();
        if (refreshed)
            restoreAnalysis();
    }
}

void ShifterVoice::moveSamples (const float* const* in, float* const* out, int offset, int count)
{
    // Frames whose ratio is noted and in which nothing else falls: their
    // input into the ring (in runs up to the ring's end), then their output
    // out, so out may be in.
    for (int ch = 0; ch < channelCount; ++ch)
    {
        int done = 0;
        while (done < count)
        {
            const int at = (inputPos + done) & inputMask;
            const int length = std::min (count - done, inputMask + 1 - at);
            sanitiseInto (in[ch] + offset + done, inputRing[ch] + at, length);
            done += length;
        }
    }
    rings.readAndClear (out, offset, count, channelCount);
    inputPos = (inputPos + count) & inputMask;
    analysisCounter += count;
    synthesisCounter += count;
}
