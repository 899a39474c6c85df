// ShifterVoice, synthesis: running phases, the two band spectra, the overlap-add
// into the output rings and the frame geometry. Runs every synthesisHop frames
// inside processFrame, after that frame's analysis.

#include "shifter/ShifterVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
    constexpr float epsilon = 1e-10f;
    constexpr float hopFraction = 0.125f; // every hop is one eighth of its length
    // Shortest synthesis frame and analysis length; binds for ratios above N/250
    // and below 250/N, where hops and lengths stop following the ratio.
    constexpr int lengthFloor = 250;
    // Frames that overlap any output position in steady state (hop = length / 8).
    constexpr int overlapFrames = 8;
    constexpr float piFloat = 3.1415927f;

    inline __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) // [audio]
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
    }

    // All-ones lanes where bytes[k] == value, for four consecutive bins.
    inline __m128 laneEquals (const std::uint8_t* bytes, std::uint8_t value) // [audio]
    {
        std::int32_t packed;
        std::memcpy (&packed, bytes, sizeof (packed));
        const __m128i zero = _mm_setzero_si128();
        __m128i wide = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (packed), zero);
        wide = _mm_unpacklo_epi16 (wide, zero);
        return _mm_castsi128_ps (_mm_cmpeq_epi32 (wide, _mm_set1_epi32 (value)));
    }

    // 1 / (sqrt (x^2 + 1e-10 + y^2) + 1e-10): brings a phasor back to length 1
    // with an exact root and division; a phasor of length 0 stays 0.
    inline float unitScale (float x, float y) // [audio]
    {
        return 1.0f / (std::sqrt ((x * x + epsilon) + y * y) + epsilon);
    }
}

//==============================================================================
// Audio thread

void ShifterVoice::synthesiseFrame()
{
    findPeakRegions();
    for (int ch = 0; ch < channelCount; ++ch)
        synthesise (ch);

    // Every pending restart has now been taken up.
    for (int k = 0; k < halfSize; ++k)
        binRestart[k] = (std::uint8_t) (binRestart[k] & restartedNow);

    for (int ch = 0; ch < channelCount; ++ch)
        overlapAdd (ch);
    accumulateWeights();
    if (wideHighBandFrames > 0)
        --wideHighBandFrames;

    updateGeometry (0);
    advanceSynthesisHop();
}

void ShifterVoice::applyRatioJump()
{
    // A jump takes effect at once, not at the next synthesis: the analyses in
    // between would frame the input for the old geometry with the new ratio.
    // The output already overlap-added is settled into a fade-out, and the new
    // geometry's frames start at the next frame, each band under W1 until they
    // overlap fully: the two cross-fade instead of leaving a hole between them.
    updateGeometry (synthesisCounter + 1);
    advanceSynthesisHop();
    settleOldOutput();
    jumpedSinceSynthesis = true;
    synthesiseNext = true;
    wideHighBandFrames = overlapFrames;

    // Below ratio 1 the framing depends on the ratio: the next frame analyses
    // too, and the new frames start from that analysis (updateGeometry asked
    // for every bin to restart).
    if (restartAllBins)
        analysisCounter = analysisHop;
}

void ShifterVoice::settleOldOutput()
{
    // Ahead of the read position the rings hold the old frames' sum, complete
    // where their window weight is full and tapering where later frames are
    // missing. Divided by its weight, it is the old output at full level; it is
    // kept up to where either band's weight falls below a quarter of full, under
    // a raised-cosine fade to 0 there, and recorded with the faded weight.
    constexpr float keptWeight = 1.0f;
    constexpr float steadyWeight = 4.0f;
    const int o = (outputPos - frameSize) & outputMask;
    const int reach = frameSize + 1; // a new frame ends at most N + 1 positions on

    int end = 0;
    while (end < reach)
    {
        const int at = (o + end) & outputMask;
        if (lowWeight[at] < keptWeight || highWeight[at] < keptWeight)
            break;
        ++end;
    }

    const float fadeStep = end > 0 ? piFloat / (float) end : 0.0f;
    for (int x = 0; x < reach; ++x)
    {
        const int at = (o + x) & outputMask;
        if (x >= end)
        {
            for (int ch = 0; ch < maxChannels; ++ch)
                outputRing[ch][at] = highOutputRing[ch][at] = 0.0f;
            lowWeight[at] = highWeight[at] = 0.0f;
            continue;
        }

        const float faded = steadyWeight * (0.5f + 0.5f * std::cos (fadeStep * (float) x));
        const float lowScale = faded / lowWeight[at];
        const float highScale = faded / highWeight[at];
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            outputRing[ch][at] *= lowScale;
            highOutputRing[ch][at] *= highScale;
        }
        lowWeight[at] = highWeight[at] = faded;
    }
}

void ShifterVoice::findPeakRegions()
{
    // Peaks of the summed magnitudes (the first bin of a plateau counts); the
    // bins between two peaks are split at the lowest one. Shared by the channels,
    // so identical channels stay identical.
    const float* m = magnitudeSum;
    const int bins = activeBins;
    int lastPeak = -1, lowest = 0;
    for (int k = 0; k < bins; ++k)
    {
        if (k == lastPeak + 1 || m[k] < m[lowest])
            lowest = k;

        const bool rising = k == 0 || m[k] > m[k - 1];
        const bool notFalling = k == bins - 1 || m[k] >= m[k + 1];
        if (! (rising && notFalling))
            continue;

        if (lastPeak < 0)
            std::fill (binPeak, binPeak + k + 1, k);
        else
        {
            std::fill (binPeak + lastPeak + 1, binPeak + lowest + 1, lastPeak);
            std::fill (binPeak + lowest + 1, binPeak + k + 1, k);
        }
        lastPeak = k;
    }
    if (lastPeak >= 0)
        std::fill (binPeak + lastPeak + 1, binPeak + bins, lastPeak);

    // A peak runs on by its own measured advance, or restarts from its analysed
    // phase after a transient; every other bin keeps its analysed offset from its
    // peak, so the partial stays one coherent shape at any ratio.
    for (int k = 0; k < bins; ++k)
    {
        if (binPeak[k] != k)
            phaseMode[k] = lockToPeak;
        else
            phaseMode[k] = (binRestart[k] & (restartedNow | restartPending)) != 0 ? restartPhase : advancePhase;
    }
    for (int k = std::max (bins, 0); k < groupedBins(); ++k)
        phaseMode[k] = restartPhase;
}

void ShifterVoice::synthesise (int ch)
{
    const float* advRe = phaseAdvance[ch];
    const float* advIm = phaseAdvance[ch] + halfSize;
    const float* lastRe = lastPhasor[ch];
    const float* lastIm = lastPhasor[ch] + halfSize;
    float* outRe = outputPhasor[ch];
    float* outIm = outputPhasor[ch] + halfSize;

    const __m128 eps = _mm_set1_ps (epsilon);
    const __m128 one = _mm_set1_ps (1.0f);

    // 1. Running phases, whole groups of four (lanes past activeBins are
    // silenced below): turned by the measured advance, or, where the bin's region
    // restarted at any analysis since the last synthesis, started again from the
    // newest analysed phasor (equal to the advance when the restart is that recent).
    const int bins = groupedBins();
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 ar = _mm_load_ps (advRe + k);
        const __m128 ai = _mm_load_ps (advIm + k);
        const __m128 pr = _mm_load_ps (outRe + k);
        const __m128 pi = _mm_load_ps (outIm + k);

        const __m128 restart = laneEquals (phaseMode + k, restartPhase);
        __m128 qr = _mm_sub_ps (_mm_mul_ps (pr, ar), _mm_mul_ps (pi, ai));
        __m128 qi = _mm_add_ps (_mm_mul_ps (pi, ar), _mm_mul_ps (pr, ai));
        qr = select (restart, _mm_load_ps (lastRe + k), qr);
        qi = select (restart, _mm_load_ps (lastIm + k), qi);

        // Back to length 1 at every synthesis: the analysed phasors are unit only
        // within the reciprocal estimate, and a running product of them drifts.
        // A phasor that silence has collapsed to 0 stays 0.
        const __m128 length = _mm_add_ps (_mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (qr, qr), eps), _mm_mul_ps (qi, qi))), eps);
        const __m128 scale = _mm_div_ps (one, length);
        _mm_store_ps (outRe + k, _mm_mul_ps (qr, scale));
        _mm_store_ps (outIm + k, _mm_mul_ps (qi, scale));
    }

    // 2. Every bin that is not a peak follows its peak.
    lockBinsToPeaks (ch);

    // 3. The two band spectra.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float* source = shaped ? shapedMagnitude[ch] : magnitude[ch];
    float* lowRe = lowSpectrum[ch];
    float* lowIm = lowSpectrum[ch] + halfSize;
    float* highRe = highSpectrum[ch];
    float* highIm = highSpectrum[ch] + halfSize;
    const __m128 gain = _mm_set1_ps (outputGain);
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 amp = _mm_mul_ps (gain, _mm_load_ps (source + k));
        const __m128 qr = _mm_load_ps (outRe + k);
        const __m128 qi = _mm_load_ps (outIm + k);
        const __m128 m = _mm_load_ps (bandMask + k);
        const __m128 highShare = _mm_sub_ps (one, m);
        const __m128 realPart = _mm_mul_ps (qr, amp);
        const __m128 imagPart = _mm_mul_ps (amp, qi);
        _mm_store_ps (lowRe + k, _mm_mul_ps (m, realPart));
        _mm_store_ps (lowIm + k, _mm_mul_ps (m, imagPart));
        _mm_store_ps (highRe + k, _mm_mul_ps (realPart, highShare));
        _mm_store_ps (highIm + k, _mm_mul_ps (highShare, imagPart));
    }

    const int silentFrom = std::max (activeBins, 0);
    std::fill (lowRe + silentFrom, lowRe + halfSize, 0.0f);
    std::fill (lowIm + silentFrom, lowIm + halfSize, 0.0f);
    std::fill (highRe + silentFrom, highRe + halfSize, 0.0f);
    std::fill (highIm + silentFrom, highIm + halfSize, 0.0f);

    transform.inverse (lowSpectrum[ch]);
    transform.inverse (highSpectrum[ch]);
}

void ShifterVoice::lockBinsToPeaks (int ch)
{
    // The bin keeps its analysed offset from the peak: out_k = out_p * an_k * conj (an_p).
    const float* lastRe = lastPhasor[ch];
    const float* lastIm = lastPhasor[ch] + halfSize;
    float* outRe = outputPhasor[ch];
    float* outIm = outputPhasor[ch] + halfSize;

    for (int k = 0; k < activeBins; ++k)
    {
        if (phaseMode[k] != lockToPeak)
            continue;

        const int p = binPeak[k];
        const float turnRe = outRe[p] * lastRe[p] + outIm[p] * lastIm[p];
        const float turnIm = outIm[p] * lastRe[p] - outRe[p] * lastIm[p];
        const float qr = lastRe[k] * turnRe - lastIm[k] * turnIm;
        const float qi = lastIm[k] * turnRe + lastRe[k] * turnIm;
        const float scale = unitScale (qr, qi);
        outRe[k] = qr * scale;
        outIm[k] = qi * scale;
    }
}

namespace
{
    // One output position of a synthesis frame: j < overlap adds to what earlier
    // frames left, the rest is stored; a position whose frame read falls past the
    // frame (g >= N) adds nothing, or stores 0.
    inline void place (float* lowRing, float* highRing, int at, bool add, bool inFrame, float lowTerm, float highTerm) // [audio]
    {
        if (add)
        {
            if (inFrame)
            {
                lowRing[at] += lowTerm;
                highRing[at] += highTerm;
            }
            return;
        }

        lowRing[at] = inFrame ? lowTerm : 0.0f;
        highRing[at] = inFrame ? highTerm : 0.0f;
    }
}

void ShifterVoice::overlapAdd (int ch)
{
    // o: the next output-ring position to be read.
    const int o = (outputPos - frameSize) & outputMask;
    const int n = frameSize;
    const int length = synthesisLength;
    const float* low = lowSpectrum[ch];
    const float* high = highSpectrum[ch];
    const float* w1 = analysisWindow;
    const float* w2 = wideHighBandFrames > 0 ? analysisWindow : highBandWindow;
    float* lowRing = outputRing[ch];
    float* highRing = highOutputRing[ch];
    const int historyStart = inputPos - length;

    if (currentRatio < 1.0f)
    {
        // The frame goes out unresampled; g only decides whether j is in range.
        for (int j = 0; j < length; ++j)
        {
            const float g = (float) j * ratioHistory[(historyStart + j) & inputMask];
            place (lowRing, highRing, (o + j) & outputMask, j < overlapLength, g < (float) n, w1[j] * low[j], w2[j] * high[j]);
        }
        return;
    }

    // At ratio 1 and above the N-sample frame is read at each sample's ratio,
    // compressed into L output samples, and both windows are stretched over L.
    const float step = (float) n / (float) length;
    float w = 0.0f;
    for (int j = 0; j < length; ++j, w += step)
    {
        const float g = (float) j * ratioHistory[(historyStart + j) & inputMask];
        const int at = (o + j) & outputMask;
        if (! (g < (float) n))
        {
            place (lowRing, highRing, at, j < overlapLength, false, 0.0f, 0.0f);
            continue;
        }

        const int i = (int) g;
        const float t = g - (float) i;
        // Accumulated in float, w can creep up to N on the last samples of a
        // long frame; the window index stays inside the table.
        const int wi = std::min ((int) w, n - 1);
        const float lowTerm = (low[i] + (low[i + 1] - low[i]) * t) * w1[wi];
        const float highTerm = (high[i] + (high[i + 1] - high[i]) * t) * w2[wi];
        place (lowRing, highRing, at, j < overlapLength, true, lowTerm, highTerm);
    }
}

void ShifterVoice::accumulateWeights()
{
    // The same placement as the samples, with the window product a steady partial
    // carries at each position: the analysis window where the frame is read,
    // times the synthesis window of each band.
    const int o = (outputPos - frameSize) & outputMask;
    const int n = frameSize;
    const int length = synthesisLength;
    const float* w1 = analysisWindow;
    const float* w2 = wideHighBandFrames > 0 ? analysisWindow : highBandWindow;
    const int historyStart = inputPos - length;
    const bool resampled = ! (currentRatio < 1.0f);
    const float step = (float) n / (float) length;
    float w = 0.0f;

    for (int j = 0; j < length; ++j, w += step)
    {
        const float g = (float) j * ratioHistory[(historyStart + j) & inputMask];
        const bool inFrame = g < (float) n;
        const int read = resampled ? (inFrame ? (int) g : 0) : j;
        const int wi = resampled ? std::min ((int) w, n - 1) : j;
        place (lowWeight, highWeight, (o + j) & outputMask, j < overlapLength, inFrame, w1[read] * w1[wi], w1[read] * w2[wi]);
    }
}

void ShifterVoice::clearOutput (int start, int from, int to)
{
    const int o = start;
    for (int j = from; j < to; ++j)
    {
        const int at = (o + j) & outputMask;
        for (int ch = 0; ch < channelCount; ++ch)
            outputRing[ch][at] = highOutputRing[ch][at] = 0.0f;
        lowWeight[at] = highWeight[at] = 0.0f;
    }
}

void ShifterVoice::updateGeometry (int framesSinceSynthesis)
{
    // The last synthesis frame's first output position: the clearing below is
    // measured from it.
    const int lastFrame = (outputPos - frameSize - framesSinceSynthesis) & outputMask;

    if (ratioJumped)
    {
        ratioJumped = false;
        restartAllBins = currentRatio < 1.0f || targetRatio < 1.0f;
        std::fill (ratioHistory, ratioHistory + frameSize, targetRatio);
    }

    if (currentRatio == targetRatio)
        return;

    const int n = frameSize;
    const int oldLength = synthesisLength;
    const float r = targetRatio;
    currentRatio = r;

    if (r < 1.0f)
    {
        const int unfloored = (int) (r * (float) n);
        const int analysisLength = std::max (unfloored, lengthFloor);
        analysisHop = (int) ((float) analysisLength * hopFraction);
        synthesisLength = n;
        synthesisHop = (int) (hopFraction * (float) n);
        overlapLength = n - synthesisHop;
        activeBins = (int) ((float) halfSize * r);

        // Where the ratio is followed, the synthesis hop that makes
        // analysisHop / hop equal r; at the floor, the plain hop.
        exactSynthesisHop = unfloored >= lengthFloor ? (float) analysisHop / r
                                                     : (float) synthesisHop;
        clearOutput (lastFrame, oldLength, n);
        return;
    }

    const float inverse = 1.0f / r;
    const int unfloored = (int) ((float) n * inverse);
    analysisHop = (int) ((float) n * hopFraction);
    synthesisLength = std::max (unfloored, lengthFloor);
    synthesisHop = (int) ((float) synthesisLength * hopFraction);
    overlapLength = synthesisLength - synthesisHop;
    activeBins = (int) ((float) halfSize * inverse);

    exactSynthesisHop = unfloored >= lengthFloor ? (float) analysisHop / r
                                                 : (float) synthesisHop;

    if (synthesisLength > oldLength)
        clearOutput (lastFrame, oldLength, synthesisLength);
    else
        clearOutput (lastFrame, synthesisLength, oldLength);
}

void ShifterVoice::advanceSynthesisHop()
{
    // Hops are whole frames; the fraction of the exact hop is carried to the next
    // synthesis, so on average the hop ratio is the pitch ratio itself.
    hopRemainder += exactSynthesisHop;
    synthesisHop = std::max ((int) hopRemainder, 1);
    hopRemainder -= (float) synthesisHop;
    overlapLength = synthesisLength - synthesisHop;
}
