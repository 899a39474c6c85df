#include "shifter/ShifterVoice.h"
#include "shifter/VoiceMath.h"
#include "shifter/Buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <juce_audio_basics/juce_audio_basics.h>

using namespace voiceMath;

namespace
{
    // Every hop is one eighth of its length (the overlap factor 8).
    constexpr float hopFraction = 0.125f;

    // 0.26 / N cancels the inverse transform's factor N; both bands overlap-add
    // to about four windows' worth at a hop of N/8, so ratio 1 comes out ~1.04x.
    constexpr float gainTimesSize = 0.26f;

    // The construction geometry takes the larger of N / ratio and this floor; the
    // run-time rule uses 250 (ShifterVoiceSynthesis.cpp). Both are far below N.
    constexpr int constructionLengthFloor = 400;

    // Ratio limits: beyond 96 or below 1e-10 the geometry stops following anyway.
    constexpr float minRatio = 1e-10f;
    constexpr float maxRatio = 96.0f;
    // A negative formant factor is replaced by this small positive one.
    constexpr float negativeFormantFactor = 0.001f;

    // Transient thresholds: a smoothstep over g = (f - 200 Hz) / 300 Hz, from a
    // growth factor of 2.0 at low frequencies down to 1.25 from 500 Hz up.
    constexpr float perThreeHundredHz = 0.0033333334f; // 1 / 300 Hz
    constexpr float twoHundredOverThreeHundred = 0.6666667f;
    constexpr float lowThreshold = 2.0f;
    constexpr float thresholdDrop = -0.75f; // 2.0 - 0.75 = 1.25
    constexpr float smoothstepA = 3.0f;

    // Band split: whole low band below ~700 Hz, raised-cosine crossover to ~1000 Hz.
    constexpr float crossoverStartHz = 700.0f;
    constexpr float crossoverEndHz = 1000.0f;

    // Envelope smoothing poles a = exp (-pi/2 * x), x from 0.3 up to 0.6 over the bins.
    constexpr float smoothingStart = 0.3f;
    constexpr float minusHalfPi = -1.5707964f;

    constexpr float windowEpsilon = 1e-10f;
    // The high-band arch is a quarter of the frame wide, centred.
    constexpr float archFraction = 0.25f;

    // A float index clamped to 0 .. limit before it becomes an int, so a hostile
    // sample rate (0, infinite, not a number) cannot make the conversion undefined.
    int clampedIndex (float x, int limit)
    {
        if (! (x > 0.0f))
            return 0;
        return x >= (float) limit ? limit : (int) x;
    }
}

//==============================================================================
// Set-up (may allocate)

ShifterVoice::ShifterVoice (int size, float sampleRate)
    : transform (size)
{
    channelCount = maxChannels;
    frameSize = size;
    doubleSize = 2 * size;
    outputMask = doubleSize - 1;
    inputMask = size - 1;
    halfSize = size / 2;

    try
    {
        allocateBuffers();
    }
    catch (...)
    {
        freeBuffers();
        throw;
    }

    currentRatio = targetRatio = 1.0f;
    reset();

    // Nothing reads a running phase before a restart sets it, but a fresh voice
    // should hold no undefined memory at all.
    for (auto* phasor : outputPhasor)
        std::fill (phasor, phasor + frameSize, 0.0f);

    inputPos = outputPos = analysisCounter = synthesisCounter = 0;
    setRatioOneGeometry();
    analysisSpan = analysisHop;
    advanceSpan = placedSpan = (double) analysisHop;
    buildTables (sampleRate);
}

ShifterVoice::~ShifterVoice()
{
    freeBuffers();
}

void ShifterVoice::allocateBuffers()
{
    const int n = frameSize;
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        inputRing[ch] = allocArray<float> (n);
        outputRing[ch] = allocArray<float> (doubleSize);
        highOutputRing[ch] = allocArray<float> (doubleSize);
        lowSpectrum[ch] = allocArray<float> (n + 1);
        highSpectrum[ch] = allocArray<float> (n + 1);
        magnitude[ch] = allocArray<float> (halfSize);
        phaseAdvance[ch] = allocArray<float> (n);
        shapedMagnitude[ch] = allocArray<float> (halfSize);
        lastPhasor[ch] = allocArray<float> (n);
        outputPhasor[ch] = allocArray<float> (n);
    }

    bandMask = allocArray<float> (halfSize);
    analysisWindow = allocArray<float> (n);
    highBandWindow = allocArray<float> (n);
    magnitudeSum = allocArray<float> (halfSize);
    workBuffer = allocArray<float> (halfSize);
    secondEnvelope = allocArray<float> (halfSize);
    binAge = allocArray<std::uint8_t> (halfSize);
    ratioHistory = allocArray<float> (n);
    transientThreshold = allocArray<float> (halfSize);
    smoothingCoefficient = allocArray<float> (halfSize);
    binRestart = allocArray<std::uint8_t> (halfSize);
    binPeak = allocArray<std::int32_t> (halfSize);
    lowWeight = allocArray<float> (doubleSize);
    highWeight = allocArray<float> (doubleSize);
    phaseMode = allocArray<std::uint8_t> (halfSize);
    outputRatio = allocArray<float> (doubleSize);
}

void ShifterVoice::freeBuffers()
{
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        freeBuffer (&inputRing[ch]);
        freeBuffer (&outputRing[ch]);
        freeBuffer (&highOutputRing[ch]);
        freeBuffer (&lowSpectrum[ch]);
        freeBuffer (&highSpectrum[ch]);
        freeBuffer (&magnitude[ch]);
        freeBuffer (&phaseAdvance[ch]);
        freeBuffer (&shapedMagnitude[ch]);
        freeBuffer (&lastPhasor[ch]);
        freeBuffer (&outputPhasor[ch]);
    }

    freeBuffer (&bandMask);
    freeBuffer (&analysisWindow);
    freeBuffer (&highBandWindow);
    freeBuffer (&magnitudeSum);
    freeBuffer (&workBuffer);
    freeBuffer (&secondEnvelope);
    freeBuffer (&binAge);
    freeBuffer (&ratioHistory);
    freeBuffer (&transientThreshold);
    freeBuffer (&smoothingCoefficient);
    freeBuffer (&binRestart);
    freeBuffer (&binPeak);
    freeBuffer (&lowWeight);
    freeBuffer (&highWeight);
    freeBuffer (&phaseMode);
    freeBuffer (&outputRatio);
}

void ShifterVoice::setRatioOneGeometry()
{
    const int n = frameSize;
    analysisHop = (int) ((float) n * hopFraction);
    synthesisLength = std::max ((int) ((float) n / currentRatio), constructionLengthFloor);
    synthesisHop = (int) ((float) synthesisLength * hopFraction);
    overlapLength = n - analysisHop;
    formantFactor = appliedFormantFactor = 1.0f;
    activeBins = halfSize;
    outputGain = gainTimesSize / (float) n;

    exactSynthesisHop = (float) synthesisHop;
    hopRemainder = 0.0f;
}

void ShifterVoice::buildTables (float sr)
{
    const int n = frameSize;
    const float invN = 1.0f / (float) n;

    for (int k = 0; k < halfSize; ++k)
    {
        float g = (float) k * (sr * perThreeHundredHz) * invN - twoHundredOverThreeHundred;
        g = g < 0.0f ? 0.0f : std::min (g, 1.0f);
        transientThreshold[k] = lowThreshold + (thresholdDrop * (g * g)) * (smoothstepA - 2.0f * g);
    }

    const float binHz = sr / (float) n;
    const float perHz = 1.0f / binHz;
    const int k700 = clampedIndex (crossoverStartHz * perHz, halfSize);
    const int k1000 = clampedIndex (perHz * crossoverEndHz, halfSize);
    const float phiStep = k1000 > k700 ? piFloat / (float) (k1000 - k700) : 0.0f;
    float phi = 0.0f;
    for (int k = 0; k < halfSize; ++k)
    {
        if (k < k700)
            bandMask[k] = 1.0f;
        else if (k < k1000)
        {
            bandMask[k] = 0.5f + 0.5f * std::cos (phi);
            phi += phiStep;
        }
        else
            bandMask[k] = 0.0f;
    }

    const float xStep = smoothingStart / (float) halfSize;
    float x = smoothingStart;
    for (int k = 0; k < halfSize; ++k)
    {
        smoothingCoefficient[k] = std::exp (minusHalfPi * x);
        x += xStep;
    }

    const double thetaStep = piDouble / (double) (n - 1);
    double theta = 0.0;
    for (int i = 0; i < n; ++i)
    {
        analysisWindow[i] = std::sin ((float) theta);
        theta += thetaStep;
    }

    // W2: a sine arch N/4 wide in the middle of the frame, squared over W1 and
    // scaled so that sum (W1 * W2) equals sum (W1^2): both bands overlap-add alike.
    const int q = (int) ((float) n * archFraction);
    const int start = n / 2 - q / 2;
    const int end = n / 2 + q / 2;
    std::fill (highBandWindow, highBandWindow + n, 0.0f);
    const double archStep = piDouble / (double) (q - 1);
    double angle = 0.0;
    for (int m = 0; start + m < end; ++m)
    {
        highBandWindow[start + m] = std::sin ((float) angle);
        angle += archStep;
    }

    for (int i = 0; i < n; ++i)
        highBandWindow[i] = highBandWindow[i] * highBandWindow[i] / (analysisWindow[i] + windowEpsilon);

    float sumSquares = 0.0f, sumProducts = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        sumSquares += analysisWindow[i] * analysisWindow[i];
        sumProducts += analysisWindow[i] * highBandWindow[i];
    }

    const float invProducts = 1.0f / sumProducts;
    for (int i = 0; i < n; ++i)
        highBandWindow[i] = (highBandWindow[i] * sumSquares) * invProducts;
}

void ShifterVoice::reset()
{
    std::fill (ratioHistory, ratioHistory + frameSize, targetRatio);
    std::fill (binAge, binAge + halfSize, (std::uint8_t) 0);
    std::fill (binRestart, binRestart + halfSize, (std::uint8_t) 0);
    std::fill (phaseMode, phaseMode + halfSize, (std::uint8_t) advancePhase);
    for (int k = 0; k < halfSize; ++k)
        binPeak[k] = k;
    peaksStale = true;
    std::fill (magnitudeSum, magnitudeSum + halfSize, 0.0f);
    std::fill (workBuffer, workBuffer + halfSize, 0.0f);
    std::fill (secondEnvelope, secondEnvelope + halfSize, 0.0f);
    std::fill (lowWeight, lowWeight + doubleSize, 0.0f);
    std::fill (highWeight, highWeight + doubleSize, 0.0f);
    std::fill (outputRatio, outputRatio + doubleSize, targetRatio);
    ratioCoverage = 0;
    framePhase = 0.0;
    analysisFraming = synthesisFraming = std::min (currentRatio, 1.0f);
    analysisSpan = analysisHop;
    advanceSpan = placedSpan = (double) analysisHop;

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        std::fill (inputRing[ch], inputRing[ch] + frameSize, 0.0f);
        std::fill (outputRing[ch], outputRing[ch] + doubleSize, 0.0f);
        std::fill (highOutputRing[ch], highOutputRing[ch] + doubleSize, 0.0f);
        std::fill (magnitude[ch], magnitude[ch] + halfSize, 0.0f);
        std::fill (shapedMagnitude[ch], shapedMagnitude[ch] + halfSize, 0.0f);
        std::fill (phaseAdvance[ch], phaseAdvance[ch] + frameSize, 0.0f);
        std::fill (lastPhasor[ch], lastPhasor[ch] + frameSize, 0.0f);
        std::fill (lowSpectrum[ch], lowSpectrum[ch] + frameSize + 1, 0.0f);
        std::fill (highSpectrum[ch], highSpectrum[ch] + frameSize + 1, 0.0f);
    }

    analysisCounter = synthesisCounter = 0;
    ratioJumped = jumpedSinceSynthesis = synthesiseNext = false;
    wideHighBandFrames = 0;
    framesSinceJump = frameSize;
    continueAcrossJump = fadingIn = false;
    jumpFramingRatio = 1.0f;
    crossFadeOrigin = crossFadeStart = crossFadeLength = 0;
}

//==============================================================================
// Audio thread

namespace
{
    // Consecutive target ratios further apart than this count as a jump (a note
    // of Multi mode, a range change, a typed value), not a glide: 1.7 cents per
    // sample, 80 semitones a second at 48 kHz. Faster glides are bridged as a
    // series of jumps, at most one per N/8 frames.
    constexpr float jumpRatio = 1.001f;

    // Input samples beyond this are clamped and non-finite ones read as silence:
    // the sums of N such samples, squared, stay far inside float range, so no
    // input can make the voice's state non-finite. 1e9 is +180 dB over full scale.
    constexpr float inputLimit = 1e9f;

    // Read-out scale for a position that received window weight w. Steady
    // overlap-add gives about 4 (sum of W1^2 at a hop of N/8), within a few
    // percent; outside 90 .. 110 % of that the samples are scaled to the nearer
    // bound, up by at most 1024x (60 dB: the first samples of a new N-sample
    // frame, where the output of frames 40 times shorter has ended), so a
    // frame-length change leaves neither a hole nor a bump.
    constexpr float lowWeightBound = 0.9f * 4.0f;
    constexpr float highWeightBound = 1.1f * 4.0f;
    constexpr float maxMakeUp = 1024.0f;

    inline float makeUpGain (float w) // [audio]
    {
        if (w > highWeightBound)
            return highWeightBound / w;
        return w >= lowWeightBound ? 1.0f : lowWeightBound / std::max (w, lowWeightBound / maxMakeUp);
    }

    inline float sanitise (float x) // [audio]
    {
        if (! std::isfinite (x))
            return 0.0f;
        return std::clamp (x, -inputLimit, inputLimit);
    }
}

void ShifterVoice::setRatios (float pitchRatio, float newFormantFactor)
{
    formantFactor = newFormantFactor < 0.0f ? negativeFormantFactor : newFormantFactor;

    if (std::isnan (pitchRatio))
        targetRatio = minRatio;
    else
        targetRatio = std::clamp (pitchRatio, minRatio, maxRatio);
}

void ShifterVoice::processFrame (const float* in, float* out, int numChannels)
{
    juce::ScopedNoDenormals noDenormals;

    // The per-channel state exists for two channels only.
    channelCount = std::clamp (numChannels, 0, maxChannels);

    // At most one jump per N/8 frames is bridged; steps closer together glide.
    const float previousRatio = ratioHistory[(inputPos - 1) & inputMask];
    const bool bigStep = targetRatio > previousRatio * jumpRatio || targetRatio * jumpRatio < previousRatio;
    framesSinceJump = std::min (framesSinceJump + 1, frameSize);
    if (bigStep && framesSinceJump >= frameSize / 8)
    {
        ratioJumped = true;
        framesSinceJump = 0;
    }
    ratioHistory[inputPos] = targetRatio;

    const int readPos = (outputPos - frameSize) & outputMask;
    const float lowGain = makeUpGain (lowWeight[readPos]);
    const float highGain = makeUpGain (highWeight[readPos]);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        inputRing[ch][inputPos] = sanitise (in[ch]);
        out[ch] = outputRing[ch][readPos] * lowGain + highOutputRing[ch][readPos] * highGain;
    }

    // Read out: the position is free for the frames one ring turn later, which
    // then add to silence (frames never reach more than N positions ahead).
    for (int ch = 0; ch < maxChannels; ++ch)
        outputRing[ch][readPos] = highOutputRing[ch][readPos] = 0.0f;
    lowWeight[readPos] = highWeight[readPos] = 0.0f;
    ratioCoverage = std::max (ratioCoverage - 1, 0);

    inputPos = (inputPos + 1) & inputMask;
    outputPos = (outputPos + 1) & outputMask;

    if (ratioJumped)
        applyRatioJump();

    if (++analysisCounter >= analysisHop)
    {
        analysisSpan = analysisCounter;
        analysisCounter = 0;
        analyse();
    }

    if (++synthesisCounter >= synthesisHop || synthesiseNext)
    {
        // After a jump the frame lands however many samples after the last one
        // have passed, and overlaps it by the rest.
        if (jumpedSinceSynthesis)
            overlapLength = std::max (synthesisLength - synthesisCounter, 0);
        jumpedSinceSynthesis = synthesiseNext = false;
        synthesisCounter = 0;
        synthesiseFrame();
    }
}
