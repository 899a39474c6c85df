#include "shifter/ShifterVoice.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>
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
      inputRing (size),
      analysisSpectrum (size),
      magnitude (size / 2),
      shapedMagnitude (size / 2),
      envelope (size / 2),
      phaseAdvance (size),
      lastPhasor (size),
      previousPhasor (size),
      outputPhasor (size),
      lowBand (size + 1),
      highBand (size + 1),
      magnitudeSum (size / 2),
      newMagnitudeSum (size / 2),
      growth (size / 2),
      scaledBandMask (size / 2),
      summedAdvance (size),
      peakTurn (size),
      binAge (size / 2),
      ratioHistory (size),
      binRestart (size / 2),
      binPeak (size / 2),
      phaseMode (size / 2)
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
    clearArray<std::uint8_t> (binRestart, halfSize);
    clearArray<std::uint8_t> (phaseMode, halfSize, advancePhase);
    for (int k = 0; k < halfSize; ++k)
        binPeak[k] = k;
    peaksStale = true;
    clearArray<float> (magnitudeSum, halfSize);
    clearArray<float> (newMagnitudeSum, halfSize);
    clearArray<float> (growth, halfSize);
    clearArray<float> (scaledBandMask, halfSize);
    clearArray<float> (summedAdvance, n);
    clearArray<float> (peakTurn, n);
    rings.clear (targetRatio);
    framePhase = 0.0;
    analysisFraming = synthesisFraming = geometry.framing();
    analysisSpan = geometry.analysisHop;
    advanceSpan = placedSpan = (double) geometry.analysisHop;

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
        clearArray<float> (lowBand[ch], n + 1);
        clearArray<float> (highBand[ch], n + 1);
    }

    analysisCounter = synthesisCounter = 0;
    squeezedFrames = 0;
    bridge.reset();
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
    for (int i = 0; i < numFrames; ++i)
    {
        float frameIn[maxChannels] = {}, frameOut[maxChannels] = {};
        for (int ch = 0; ch < channels; ++ch)
            frameIn[ch] = in[ch][i];
        setRatios (pitchRatios[i], formantFactors[i]);
        step (frameIn, frameOut, channels);
        for (int ch = 0; ch < channels; ++ch)
            out[ch][i] = frameOut[ch];
    }
}

void ShifterVoice::step (const float* in, float* out, int numChannels)
{
    channelCount = numChannels;

    // 1. The ratio: a step bigger than a glide is bridged as a jump.
    const bool jumped = bridge.isJump (ratioHistory[(inputPos - 1) & inputMask], targetRatio);
    ratioHistory[inputPos] = targetRatio;

    // 2. The input sample in, the output sample that is due out.
    for (int ch = 0; ch < channelCount; ++ch)
        inputRing[ch][inputPos] = sanitise (in[ch]);
    rings.readAndClear (out, channelCount);
    inputPos = (inputPos + 1) & inputMask;

    if (jumped)
        applyRatioJump();

    // 3. An analysis when its hop is due.
    if (++analysisCounter >= geometry.analysisHop)
    {
        analysisSpan = analysisCounter;
        analysisCounter = 0;
        analyse();
    }

    // 4. A synthesis when its hop is due, or at once after a jump: the frame
    // lands however many samples after the last one have passed.
    if (++synthesisCounter >= synthesisHop || jumped)
    {
        synthesisCounter = 0;
        synthesiseFrame();
    }
}
