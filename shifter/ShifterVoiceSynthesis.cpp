// ShifterVoice, synthesis: running phases, the two band spectra, the overlap-add
// into the output rings and the frame geometry. Runs every synthesisHop frames
// inside processFrame, after that frame's analysis.

#include "shifter/ShifterVoice.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

using namespace voiceMath;

namespace
{
    constexpr float hopFraction = 0.125f; // every hop is one eighth of its length
    // The most a frame's lead-in (see placeNextFrame) moves from the last
    // frame's, in analysis hops: the hop between them stays within 25 % of
    // its steady length.
    constexpr double maxLeadInStep = 0.25;
    constexpr double nearRatioOne = 1.05;
    // Shortest synthesis frame and analysis length; binds for ratios above N/250
    // and below 250/N, where hops and lengths stop following the ratio.
    constexpr int lengthFloor = 250;
    // Frames that overlap any output position in steady state (hop = length / 8).
    constexpr int overlapFrames = 8;

    // After a ratio jump the old and new outputs cross-fade over N/32 output
    // samples (1.3 ms at 48 kHz with N = 2048, and the same time at the larger N
    // of higher rates), meeting in phase at its centre. Short, because two
    // sinusoids a small step apart drift out of phase by the step times their
    // frequency per sample: a fade as long as a frame lets them beat.
    constexpr int fadeDivisor = 32;

    // Analysed phasors are unit length, or 0 where the input is silent: this
    // tells the two apart with room for any rounding.
    constexpr float halfUnitLength = 0.5f;

}

//==============================================================================
// Audio thread

void ShifterVoice::synthesiseFrame()
{
    // A frame of a new framing holds each partial at another bin than the last
    // synthesised frame: the running phases move with the partials.
    if (analysisFraming != synthesisFraming && ! continueAcrossJump)
        for (int ch = 0; ch < channelCount; ++ch)
            remapRunningPhases (ch, synthesisFraming / analysisFraming);
    synthesisFraming = analysisFraming;
    chooseBandMask();

    findPeakRegions();
    for (int ch = 0; ch < channelCount; ++ch)
        synthesise (ch);

    // Every pending restart has now been taken up; after a jump the continued
    // phases replace them all.
    const std::uint8_t kept = continueAcrossJump ? 0 : restartedNow;
    for (int k = 0; k < halfSize; ++k)
        binRestart[k] = (std::uint8_t) (binRestart[k] & kept);
    continueAcrossJump = false;

    overlapAddFrame();
    if (wideHighBandFrames > 0)
        --wideHighBandFrames;

    const bool wasStretched = currentRatio < 1.0f;
    updateGeometry();
    if (! wasStretched && ! (currentRatio < 1.0f) && ! lengthFloored())
    {
        placeNextFrame();
        spanPlaced = false;
    }
    else
    {
        const double readStart = framePhase;
        framePhase = 0.0;
        advanceSynthesisHop();
        spanPlaced = wasStretched || currentRatio < 1.0f;
        if (spanPlaced)
            measurePlacedSpan (readStart);
    }

    // A new framing is analysed before the next synthesis, which would
    // otherwise place a frame of the old framing by the new geometry (across
    // ratio 1 the synthesis hop can be the shorter).
    if (std::min (currentRatio, 1.0f) != analysisFraming)
        analysisCounter = std::max (analysisCounter, analysisHop - synthesisHop);
}

void ShifterVoice::applyRatioJump()
{
    // A jump takes effect at once, not at the next synthesis: the analyses in
    // between would frame the input for the old geometry with the new ratio.
    // The new geometry's frames start at the next frame, each band under W1
    // until they overlap fully. The output already overlap-added carries on
    // until the new frames have built up about as much window weight as it has
    // left, and the two cross-fade there, briefly and in phase: the new frames'
    // phases continue the old output's.
    const int elapsed = synthesisCounter + 1;
    const float oldFraming = std::min (currentRatio, 1.0f), newFraming = std::min (targetRatio, 1.0f);
    placeCrossFade();
    recordOldPhases (elapsed);
    jumpFramingRatio = oldFraming / newFraming;

    updateGeometry();
    advanceSynthesisHop();
    settleOldOutput();
    jumpedSinceSynthesis = true;
    synthesiseNext = true;
    continueAcrossJump = true;
    wideHighBandFrames = overlapFrames;

    // Below ratio 1 the framing depends on the ratio: the next frame analyses
    // too, so the new frames start from an analysis framed for them.
    if (oldFraming != newFraming)
        analysisCounter = analysisHop;
}

void ShifterVoice::placeCrossFade()
{
    // Ahead of the read position the rings hold the old frames' sum, complete
    // where their window weight is full and tapering where later frames are
    // missing; it is usable while both bands keep a quarter of full weight.
    // The new frames' weight grows from 0 to about half of full halfway through
    // their length, where the old frames' (of the same length) has fallen to
    // about half: the cross-fade is centred there, or ends where the old output
    // runs out if that comes first.
    constexpr float usableWeight = 1.0f;
    const int o = (outputPos - frameSize) & outputMask;
    const int reach = frameSize + 1; // a new frame ends at most N + 1 positions on
    int usable = 0;
    while (usable < reach)
    {
        const int at = (o + usable) & outputMask;
        if (lowWeight[at] < usableWeight || highWeight[at] < usableWeight)
            break;
        ++usable;
    }

    const int newLength = targetRatio < 1.0f ? frameSize : std::max ((int) ((float) frameSize / targetRatio), lengthFloor);
    crossFadeOrigin = o;
    crossFadeLength = std::min (frameSize / fadeDivisor, usable);
    crossFadeStart = std::clamp (newLength / 2 - crossFadeLength / 2, 0, usable - crossFadeLength);
    fadingIn = true;
}

float ShifterVoice::crossFadeShare (int x) const
{
    // The new output's share at x samples after the jump's read position; the
    // old output's is 1 minus it. A raised cosine over crossFadeLength samples.
    if (x < crossFadeStart)
        return 0.0f;
    if (x >= crossFadeStart + crossFadeLength)
        return 1.0f;
    return 0.5f - 0.5f * std::cos (piFloat * (float) (x - crossFadeStart) / (float) crossFadeLength);
}

int ShifterVoice::crossFadeCentre() const
{
    return crossFadeStart + crossFadeLength / 2;
}

void ShifterVoice::settleOldOutput()
{
    // Divided by its weight, the old output is at full level; it is kept at that
    // level, then faded out across the cross-fade, and recorded with the weight
    // it now has. Beyond the cross-fade it is cleared, all the way round the
    // ring: frames read slower than their framing reach further than N on.
    constexpr float steadyWeight = 4.0f;
    const int reach = doubleSize;
    for (int x = 0; x < reach; ++x)
    {
        const int at = (crossFadeOrigin + x) & outputMask;
        if (x >= crossFadeStart + crossFadeLength)
        {
            for (int ch = 0; ch < maxChannels; ++ch)
                outputRing[ch][at] = highOutputRing[ch][at] = 0.0f;
            lowWeight[at] = highWeight[at] = 0.0f;
            continue;
        }

        const float kept = steadyWeight * (1.0f - crossFadeShare (x));
        const float lowScale = kept / lowWeight[at];
        const float highScale = kept / highWeight[at];
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            outputRing[ch][at] *= lowScale;
            highOutputRing[ch][at] *= highScale;
        }
        lowWeight[at] = highWeight[at] = kept;
    }
}

void ShifterVoice::recordOldPhases (int elapsed)
{
    // Runs at a jump, before the geometry changes. A sinusoid in bin k of a frame
    // has, at the frame's centre, the bin's phase plus pi k (the window is
    // symmetric about the centre), so at the frame's start that less its frame
    // frequency times N/2; through the output it runs at the input frequency
    // times the ratio. For every channel and peak this records the input
    // frequency (radians per input sample, from the last measured advance) and
    // the phase the last old frame's sinusoid reaches at the cross-fade's
    // centre, and gives both to every bin of the peak's region. highSpectrum,
    // free until the synthesis, holds the phases in its first half and the
    // frequencies in its second.
    findPeakRegions();
    const double framing = std::min ((double) currentRatio, 1.0);
    const double hop = advanceSpan;
    const double half = (double) halfSize;
    // The last frame's read started where the next one's (framePhase) starts
    // less the read of the hop between them, plus the analysis hop.
    const bool placed = ! spanPlaced && ! (currentRatio < 1.0f) && ! lengthFloored();
    const double lastStart = placed ? framePhase + (double) analysisHop - (double) synthesisHop * (double) currentRatio : 0.0;
    const double reach = lastStart + (double) (elapsed + crossFadeCentre()) * (double) currentRatio;
    const int bins = std::max (activeBins, 0);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const float* advRe = phaseAdvance[ch];
        const float* advIm = phaseAdvance[ch] + halfSize;
        const float* outRe = outputPhasor[ch];
        const float* outIm = outputPhasor[ch] + halfSize;
        float* phase = highSpectrum[ch];
        float* frequency = highSpectrum[ch] + halfSize;
        std::fill (phase + bins, phase + halfSize, 0.0f);
        std::fill (frequency + bins, frequency + halfSize, 0.0f);
        for (int k = 0; k < bins; ++k)
        {
            if (binPeak[k] != k)
                continue;

            // The advance is known only modulo 2 pi: taken as the nearest to the
            // bin centre's. A bin that restarted holds its analysed phasor instead
            // and is taken at its centre.
            const double centre = twoPi * k * hop / (frameSize * framing);
            const bool restarted = (binRestart[k] & restartedNow) != 0;
            const double deviation = restarted ? 0.0 : wrapped ((double) std::atan2 (advIm[k], advRe[k]) - centre);
            const double inputRate = (centre + deviation) / hop;
            const double atCentre = (double) std::atan2 (outIm[k], outRe[k]) + piDouble * k;
            phase[k] = (float) wrapped (atCentre + inputRate * (reach - framing * half));
            frequency[k] = (float) inputRate;
        }
        for (int k = 0; k < bins; ++k)
        {
            phase[k] = phase[binPeak[k]];
            frequency[k] = frequency[binPeak[k]];
        }
    }
}

void ShifterVoice::continuePhases (int ch)
{
    // The first frame after a jump, placed at the read position: every peak's
    // running phase is set so that its sinusoid meets the old output's, recorded
    // at the old framing's bin that maps to it, at the cross-fade's centre. Its
    // advance is the one that frequency makes over an analysis hop of the new
    // framing, for the syntheses before the next analysis (the last measured
    // one may straddle two framings). The other bins then follow their peaks.
    const double framing = std::min ((double) currentRatio, 1.0);
    const double hop = (double) analysisHop;
    const double half = (double) halfSize;
    const double reach = (double) crossFadeCentre() * (double) currentRatio;
    const float* phase = highSpectrum[ch];
    const float* frequency = highSpectrum[ch] + halfSize;
    const float* lastRe = lastPhasor[ch];
    const float* lastIm = lastPhasor[ch] + halfSize;
    float* outRe = outputPhasor[ch];
    float* outIm = outputPhasor[ch] + halfSize;
    float* advRe = phaseAdvance[ch];
    float* advIm = phaseAdvance[ch] + halfSize;
    const int bins = std::max (activeBins, 0);
    for (int k = 0; k < bins; ++k)
    {
        if (phaseMode[k] == lockToPeak)
            continue;

        const double mapped = std::min ((double) k * (double) jumpFramingRatio, half - 1.0);
        const int old = (int) std::lround (mapped);
        const double inputRate = frequency[old];
        const double start = wrapped (phase[old] - piDouble * k - inputRate * (reach - framing * half));
        // A bin that silence has collapsed to 0 at the newest analysis stays 0,
        // as it would have running on: silence in gives exact zeros out.
        const bool sounding = lastRe[k] * lastRe[k] + lastIm[k] * lastIm[k] > halfUnitLength * halfUnitLength;
        outRe[k] = sounding ? std::cos ((float) start) : 0.0f;
        outIm[k] = sounding ? std::sin ((float) start) : 0.0f;
        const float advance = (float) wrapped (inputRate * hop);
        advRe[k] = std::cos (advance);
        advIm[k] = std::sin (advance);
    }
}

void ShifterVoice::chooseBandMask()
{
    // The bands split by the frequency a bin has in steady state at the ratio
    // the frame is read at: every frame overlapping a position then gives a
    // partial to the same band, and each band's window weight matches what it
    // holds. In steady state that is the frame's own bin. A frame read at
    // another ratio than its framing (a glide, or frames of both framings
    // meeting across ratio 1) takes the mask at its bins so scaled.
    const int o = (outputPos - frameSize) & outputMask;
    const float readRatio = ratioCoverage > 0 ? outputRatio[o] : currentRatio;
    const float scale = std::min (readRatio, 1.0f) / analysisFraming;
    frameBandMask = bandMask;
    if (scale == 1.0f)
        return;

    const float last = (float) (halfSize - 1);
    for (int k = 0; k < halfSize; ++k)
    {
        const float position = std::min ((float) k * scale, last);
        const int i = (int) position;
        const int next = std::min (i + 1, halfSize - 1);
        workBuffer[k] = bandMask[i] + (bandMask[next] - bandMask[i]) * (position - (float) i);
    }
    frameBandMask = workBuffer;
}

void ShifterVoice::remapRunningPhases (int ch, float mapping)
{
    // Bin k of the new framing takes the running phasor of bin k * mapping of
    // the last frame, the bin that held the same frequency. A running phasor is
    // the phase at the frame's centre less pi k, so moving it by d bins turns it
    // by pi d. Taken from a bin of the partial's own main lobe, it carries the
    // partial's phase; a bin's own running phasor may lie in a side lobe, whose
    // sign alternates, and turn the partial by half a period. In place, in the
    // order that reads every phasor before it is overwritten.
    float* re = outputPhasor[ch];
    float* im = outputPhasor[ch] + halfSize;
    const int last = halfSize - 1;
    const auto move = [&] (int k) // [audio]
    {
        const int from = std::min ((int) std::lround ((float) k * mapping), last);
        const float sign = ((k - from) & 1) != 0 ? -1.0f : 1.0f;
        re[k] = sign * re[from];
        im[k] = sign * im[from];
    };
    if (mapping >= 1.0f)
        for (int k = 0; k < halfSize; ++k)
            move (k);
    else
        for (int k = last; k >= 0; --k)
            move (k);
}

void ShifterVoice::findPeakRegions()
{
    // Peaks of the summed magnitudes (the first bin of a plateau counts); the
    // bins between two peaks are split at the lowest one. Shared by the channels,
    // so identical channels stay identical. Rebuilt only after an analysis or a
    // change of activeBins, as nothing else moves them.
    const int bins = activeBins;
    if (peaksStale)
    {
        peaksStale = false;
        const float* m = magnitudeSum;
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
    }

    // A peak runs on by its own measured advance, or restarts from its analysed
    // phase after a transient; every other bin keeps its analysed offset from its
    // peak, so the partial stays one coherent shape at any ratio. Four bins at a
    // time; lanes past activeBins restart (they are silenced anyway).
    const auto restartBits = (std::uint8_t) (restartedNow | restartPending);
    const __m128i zero = _mm_setzero_si128();
    const int grouped = groupedBins();
    for (int k = 0; k < grouped; k += 4)
    {
        const __m128i restarting = flagLanes (binRestart + k, restartBits);

        const __m128i index = _mm_add_epi32 (_mm_set1_epi32 (k), _mm_setr_epi32 (0, 1, 2, 3));
        const __m128i peak = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (binPeak + k));
        const __m128i isPeak = _mm_cmpeq_epi32 (peak, index);
        const __m128i active = _mm_cmplt_epi32 (index, _mm_set1_epi32 (bins));

        // lock where active and not a peak; restart where inactive, or a
        // restarting peak; advance otherwise
        const __m128i lock = _mm_andnot_si128 (isPeak, active);
        const __m128i restart = _mm_or_si128 (_mm_andnot_si128 (active, _mm_set1_epi32 (-1)), _mm_and_si128 (isPeak, restarting));
        __m128i mode = _mm_or_si128 (_mm_and_si128 (lock, _mm_set1_epi32 (lockToPeak)),
                                     _mm_and_si128 (_mm_andnot_si128 (lock, restart), _mm_set1_epi32 (restartPhase)));
        mode = _mm_packs_epi32 (mode, zero);
        mode = _mm_packus_epi16 (mode, zero);
        const std::int32_t modes = _mm_cvtsi128_si32 (mode);
        std::memcpy (phaseMode + k, &modes, sizeof (modes));
    }

    if (currentRatio < 1.0f || currentRatio > 1.0f)
        unlockOtherPartials();
}

void ShifterVoice::unlockOtherPartials()
{
    // A locked bin sounds at its peak's running frequency plus its own analysed
    // offset from the peak: r f_peak + (f_bin - f_peak), which is r f_bin only
    // where the bin carries the peak's own partial (or at ratio 1). A bin whose
    // measured frequency lies more than half a bin from its peak's holds
    // another partial (close chords put two within a few bins): it runs on by
    // its own advance instead. The measure is shared by the channels: the
    // channels' advances summed by magnitude. Bins or peaks that restart keep
    // the lock, which starts them coherently.
    const double frameHop = advanceSpan / (double) analysisFraming;
    const float halfBinTurn = (float) (piDouble * frameHop / (double) frameSize);
    const float tolerance = std::tan (std::min (halfBinTurn, 0.49f * piFloat));
    const auto restartBits = (std::uint8_t) (restartedNow | restartPending);
    const auto measured = [this] (int k, float& re, float& im) // [audio]
    {
        re = im = 0.0f;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            re += magnitude[ch][k] * phaseAdvance[ch][k];
            im += magnitude[ch][k] * phaseAdvance[ch][halfSize + k];
        }
    };
    for (int k = 0; k < activeBins; ++k)
    {
        const int p = binPeak[k];
        if (phaseMode[k] != lockToPeak || ((binRestart[k] | binRestart[p]) & restartBits) != 0)
            continue;

        float kr, ki, pr, pi;
        measured (k, kr, ki);
        measured (p, pr, pi);
        // the turn between the two advances: the frequency difference over a hop
        const float dr = kr * pr + ki * pi, di = ki * pr - kr * pi;
        if (! (dr > 0.0f && std::abs (di) <= tolerance * dr))
            phaseMode[k] = advancePhase;
    }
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

    if (continueAcrossJump)
        continuePhases (ch);
    else if (readAtRatioOne())
        realignPeaks (ch);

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
        const __m128 m = _mm_load_ps (frameBandMask + k);
        const __m128 highShare = _mm_sub_ps (one, m);
        const __m128 realPart = _mm_mul_ps (qr, amp);
        const __m128 imagPart = _mm_mul_ps (amp, qi);
        _mm_store_ps (lowRe + k, _mm_mul_ps (m, realPart));
        _mm_store_ps (lowIm + k, _mm_mul_ps (m, imagPart));
        _mm_store_ps (highRe + k, _mm_mul_ps (realPart, highShare));
        _mm_store_ps (highIm + k, _mm_mul_ps (highShare, imagPart));
    }

    keepDcBinReal (ch);

    const int silentFrom = std::max (activeBins, 0);
    std::fill (lowRe + silentFrom, lowRe + halfSize, 0.0f);
    std::fill (lowIm + silentFrom, lowIm + halfSize, 0.0f);
    std::fill (highRe + silentFrom, highRe + halfSize, 0.0f);
    std::fill (highIm + silentFrom, highIm + halfSize, 0.0f);

    transform.inverse (lowSpectrum[ch]);
    transform.inverse (highSpectrum[ch]);
}

void ShifterVoice::keepDcBinReal (int ch)
{
    // Bin 0's pair is (DC, Nyquist), two real values, not one complex bin: a
    // running or peak-locked phasor there would turn DC into a Nyquist tone,
    // which a frame read at another ratio then moves to fold (R sr / 2) as a
    // whistle. Away from ratio 1, DC keeps its analysed share of the bin's
    // magnitude and the Nyquist slot stays empty (it carries no partial that a
    // shift could follow).
    if (! (currentRatio < 1.0f || currentRatio > 1.0f))
        return;

    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float amplitude = outputGain * (shaped ? shapedMagnitude[ch][0] : magnitude[ch][0]);
    const float dc = amplitude * lastPhasor[ch][0];
    const float lowShare = frameBandMask[0];
    lowSpectrum[ch][0] = lowShare * dc;
    highSpectrum[ch][0] = (1.0f - lowShare) * dc;
    lowSpectrum[ch][halfSize] = highSpectrum[ch][halfSize] = 0.0f;
}

bool ShifterVoice::readAtRatioOne() const
{
    // Steady at ratio 1: the geometry's ratio, the framing and every position
    // the frame reaches (those no frame has reached yet take currentRatio).
    if (currentRatio != 1.0f || analysisFraming != 1.0f)
        return false;
    const int o = (outputPos - frameSize) & outputMask;
    for (int j = 0; j < ratioCoverage; ++j)
        if (outputRatio[(o + j) & outputMask] != 1.0f)
            return false;
    return true;
}

void ShifterVoice::realignPeaks (int ch)
{
    // At ratio 1 a partial that no glide or jump has moved runs at its analysed
    // phase, carried on to the synthesis by the frames since the analysis, so
    // the output is the input, delayed by N. After an excursion each partial
    // keeps whatever offset the excursion left (and the syntheses may no
    // longer fall on the analyses), and any mix with the dry path combs. Each
    // peak's running phasor is turned towards that target by at most
    // maxRealignTurn per synthesis: a frequency deviation of about a hertz,
    // gone within about 420 ms from the worst offset. The bins that follow
    // their peaks come along. Offsets within rounding are left alone, so a
    // voice that never left ratio 1 is untouched.
    constexpr double maxRealignTurn = 0.04; // radians per synthesis (N/8)
    constexpr double negligibleTurn = 1e-3; // radians
    const double hop = (double) analysisHop;
    const double age = (double) analysisCounter; // frames since the analysis
    const float* advRe = phaseAdvance[ch];
    const float* advIm = phaseAdvance[ch] + halfSize;
    const float* lastRe = lastPhasor[ch];
    const float* lastIm = lastPhasor[ch] + halfSize;
    float* outRe = outputPhasor[ch];
    float* outIm = outputPhasor[ch] + halfSize;
    for (int k = 0; k < activeBins; ++k)
    {
        if (phaseMode[k] != advancePhase)
            continue;

        // Where the synthesis falls on the analysis (always, unless an
        // excursion moved it) the target is the analysed phasor itself: most
        // bins are checked without trigonometry.
        if (age == 0.0)
        {
            const float dr = lastRe[k] * outRe[k] + lastIm[k] * outIm[k];
            const float di = lastIm[k] * outRe[k] - lastRe[k] * outIm[k];
            if (dr > 0.0f && std::abs (di) <= (float) negligibleTurn * dr)
                continue;
        }

        // the partial's frequency: the advance nearest to the bin centre's
        const double turn = std::atan2 ((double) advIm[k], (double) advRe[k]);
        const double rate = rateNearBin (turn, twoPi * (double) k / (double) frameSize, hop);
        const double target = std::atan2 ((double) lastIm[k], (double) lastRe[k]) + rate * age;
        const double offset = wrapped (target - std::atan2 ((double) outIm[k], (double) outRe[k]));
        if (! (std::abs (offset) > negligibleTurn))
            continue;

        const double step = std::clamp (offset, -maxRealignTurn, maxRealignTurn);
        const float c = (float) std::cos (step), s = (float) std::sin (step);
        const float re = outRe[k] * c - outIm[k] * s;
        outIm[k] = outIm[k] * c + outRe[k] * s;
        outRe[k] = re;
    }
}

void ShifterVoice::lockBinsToPeaks (int ch)
{
    // The bin keeps its analysed offset from the peak: out_k = out_p * an_k * conj (an_p),
    // four bins at a time with the peaks' values gathered. Peaks are never
    // locked themselves, so every out_p read here is already final.
    const float* lastRe = lastPhasor[ch];
    const float* lastIm = lastPhasor[ch] + halfSize;
    float* outRe = outputPhasor[ch];
    float* outIm = outputPhasor[ch] + halfSize;
    const __m128 eps = _mm_set1_ps (epsilon);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 three = _mm_set1_ps (3.0f);

    const int bins = groupedBins();
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 lock = laneEquals (phaseMode + k, lockToPeak);
        if (_mm_movemask_ps (lock) == 0)
            continue;

        const int* p = binPeak + k;
        const __m128 peakRe = _mm_setr_ps (outRe[p[0]], outRe[p[1]], outRe[p[2]], outRe[p[3]]);
        const __m128 peakIm = _mm_setr_ps (outIm[p[0]], outIm[p[1]], outIm[p[2]], outIm[p[3]]);
        const __m128 anPeakRe = _mm_setr_ps (lastRe[p[0]], lastRe[p[1]], lastRe[p[2]], lastRe[p[3]]);
        const __m128 anPeakIm = _mm_setr_ps (lastIm[p[0]], lastIm[p[1]], lastIm[p[2]], lastIm[p[3]]);

        const __m128 turnRe = _mm_add_ps (_mm_mul_ps (peakRe, anPeakRe), _mm_mul_ps (peakIm, anPeakIm));
        const __m128 turnIm = _mm_sub_ps (_mm_mul_ps (peakIm, anPeakRe), _mm_mul_ps (peakRe, anPeakIm));
        const __m128 ar = _mm_load_ps (lastRe + k);
        const __m128 ai = _mm_load_ps (lastIm + k);
        __m128 qr = _mm_sub_ps (_mm_mul_ps (ar, turnRe), _mm_mul_ps (ai, turnIm));
        __m128 qi = _mm_add_ps (_mm_mul_ps (ai, turnRe), _mm_mul_ps (ar, turnIm));

        // Both phasors are unit within the reciprocal estimate, so q is nearly
        // unit: one Newton step on the reciprocal root brings it to length 1.
        const __m128 s2 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (qr, qr), eps), _mm_mul_ps (qi, qi));
        const __m128 y = _mm_rsqrt_ps (s2);
        const __m128 scale = _mm_mul_ps (_mm_mul_ps (half, y), _mm_sub_ps (three, _mm_mul_ps (_mm_mul_ps (s2, y), y)));
        qr = _mm_mul_ps (qr, scale);
        qi = _mm_mul_ps (qi, scale);
        _mm_store_ps (outRe + k, select (lock, qr, _mm_load_ps (outRe + k)));
        _mm_store_ps (outIm + k, select (lock, qi, _mm_load_ps (outIm + k)));
    }
}

void ShifterVoice::overlapAddFrame()
{
    // Every channel's low and high band frame is added into the output rings
    // from o, the next position to be read. Positions are cleared as they are
    // read, so where a frame reaches past the earlier ones it adds to silence.
    const int o = (outputPos - frameSize) & outputMask;

    // After a jump the new frames come in under the cross-fade, until the read
    // position has passed it.
    if (fadingIn && ((o - crossFadeOrigin) & outputMask) >= crossFadeStart + crossFadeLength)
        fadingIn = false;

    if (currentRatio < 1.0f)
        addStretchedFrame (o);
    else
        addCompressedFrame (o);
}

void ShifterVoice::addStretchedFrame (int o)
{
    // Below ratio 1 the analysis has stretched the frame by its framing: frame
    // sample s holds the input s * framing after the frame's start. Each
    // position reads the frame at its own ratio over the framing, so every
    // frame overlapping a position moves through the input there at the same
    // rate, whatever framing it was analysed at. The position's ratio is set by
    // the first frame that reaches it, as at 1 and above. In steady state the
    // rate is 1 and the frame goes out as it is.
    const double framing = (double) analysisFraming;
    const int reach = doubleSize - 1; // never onto the position being read
    double readPos = 0.0;
    int j = 0;
    for (; j < reach; ++j)
    {
        const int at = (o + j) & outputMask;
        if (j >= ratioCoverage)
            outputRatio[at] = currentRatio;

        const float g = (float) readPos;
        if (! (g < (float) frameSize))
            break;

        const int i = (int) g;
        addToRings (at, i, g - (float) i, i, true);
        readPos += (double) outputRatio[at] / framing;
    }
    ratioCoverage = std::max (ratioCoverage, j);
}

void ShifterVoice::measurePlacedSpan (double readStart)
{
    // The input the last frame's read has moved through (its framing times
    // its frame samples, from readStart) up to where the next frame starts:
    // the next frame starts its read there, so that much input lies between
    // the two frames' starts.
    const int o = (outputPos - frameSize) & outputMask;
    double span = readStart;
    for (int h = 0; h < synthesisHop; ++h)
        span += (double) (h < ratioCoverage ? outputRatio[(o + h) & outputMask] : currentRatio);
    placedSpan = span;
}

void ShifterVoice::addCompressedFrame (int o)
{
    // At 1 and above the frame is read at each position's ratio until its end
    // (frame sample N), compressed into about N / ratio positions, and both
    // windows are read where the frame is. Positions no frame has reached yet
    // take the ratio the geometry is built for. At the length floor the frame
    // keeps the floored length and its windows are stretched over it.
    const int n = frameSize;
    const bool floored = lengthFloored();
    const float step = (float) n / (float) synthesisLength;
    // Unfloored, the frame runs until its read reaches its end: past N
    // positions where earlier frames below ratio 1 set ratios under 1.
    const int length = floored ? synthesisLength : doubleSize - 1;

    double readPos = floored ? 0.0 : framePhase;
    float w = 0.0f;
    int j = 0;
    for (; j < length; ++j, w += step)
    {
        const int at = (o + j) & outputMask;
        if (j >= ratioCoverage)
            outputRatio[at] = currentRatio;

        const float g = (float) readPos;
        if (! (g < (float) n))
            break;

        readPos += (double) outputRatio[at];
        if (g < 0.0f)
            continue; // not yet in the frame: see placeNextFrame

        const int i = (int) g;
        const int wi = floored ? std::min ((int) w, n - 1) : i;
        addToRings (at, i, g - (float) i, wi, true);
    }
    ratioCoverage = std::max (ratioCoverage, j);
}

bool ShifterVoice::lengthFloored() const
{
    // Where the frame or analysis length stops following the ratio, hops follow
    // the plain rule.
    const float r = currentRatio;
    if (r < 1.0f)
        return (int) (r * (float) frameSize) < lengthFloor;
    return (int) ((float) frameSize * (1.0f / r)) < lengthFloor;
}

void ShifterVoice::placeNextFrame()
{
    // The next frame's read, at every position it shares with this frame, is
    // one analysis hop (the advance its running phases take) behind this
    // one's, so the two are in phase wherever they overlap, however far apart
    // they start. Where it starts is chosen for the delay: a frame compressed
    // into N / r positions, whose analysis is on average (analysisHop -
    // synthesisHop) / 2 frames old when it is synthesised, comes out N late
    // when it starts (N - N / r) / 2 less that age after the read position,
    // that is, when its read starts the frame samples of that many positions
    // (leadIn) before its first sample. The lead-in moves by at most a
    // quarter hop per frame, so the hops stay near their steady length; after
    // a jump (whose first frame starts at once) it waits for the cross-fade.
    const int o = (outputPos - frameSize) & outputMask;
    const double hopEnd = (double) analysisHop;
    const double target = fadingIn ? -framePhase : steadyLeadIn();
    const double leadIn = std::clamp (target, -framePhase - hopEnd * maxLeadInStep, -framePhase + hopEnd * maxLeadInStep);
    double advanced = framePhase;
    int hop = 0;
    while (advanced < hopEnd - leadIn && hop < frameSize)
    {
        const int at = (o + hop) & outputMask;
        advanced += (double) (hop < ratioCoverage ? outputRatio[at] : currentRatio);
        ++hop;
    }
    synthesisHop = std::max (hop, 1);
    overlapLength = synthesisLength - synthesisHop;
    hopRemainder = 0.0f;
    framePhase = advanced - hopEnd;
}

double ShifterVoice::steadyLeadIn() const
{
    // In frame samples, at the geometry's ratio r (1 and above, unfloored):
    // r ((N - N / r) / 2 - (N / 8 - N / (8 r)) / 2) = (7 / 16) N (r - 1).
    // Near ratio 1 (where it would be under 2.2 % of N) it is 0, so frames
    // that glide across ratio 1 meet the frames below it placed as those
    // expect: with a lead-in left there, one glide (1.1 -> 0.9 over 300 ms,
    // N = 8192) cancelled briefly.
    const double r = (double) currentRatio;
    const double n = (double) frameSize;
    if (r < nearRatioOne)
        return 0.0;
    return r * (0.5 * (n - n / r) - 0.5 * (double) hopFraction * (n - n / r));
}

void ShifterVoice::addToRings (int at, int i, float t, int wi, bool interpolate)
{
    // Frame sample i (interpolated towards i + 1 by t) under the synthesis
    // windows at wi, for every channel. Each band's weight ring takes the
    // window product a steady partial carries there: the analysis window where
    // the frame is read times the band's synthesis window.
    const float share = fadingIn ? crossFadeShare ((at - crossFadeOrigin) & outputMask) : 1.0f;
    const float* w2 = wideHighBandFrames > 0 ? analysisWindow : highBandWindow;
    const float lowWindow = analysisWindow[wi] * share, highWindow = w2[wi] * share;
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const float* low = lowSpectrum[ch];
        const float* high = highSpectrum[ch];
        const float lowSample = interpolate ? low[i] + (low[i + 1] - low[i]) * t : low[i];
        const float highSample = interpolate ? high[i] + (high[i + 1] - high[i]) * t : high[i];
        outputRing[ch][at] += lowSample * lowWindow;
        highOutputRing[ch][at] += highSample * highWindow;
    }
    lowWeight[at] += analysisWindow[i] * lowWindow;
    highWeight[at] += analysisWindow[i] * highWindow;
}

void ShifterVoice::updateGeometry()
{
    // A glide clears nothing: frames of a new length add to what the earlier
    // ones left, and positions are cleared as they are read. At a jump
    // settleOldOutput keeps the old output up to the cross-fade and clears what
    // lies beyond it; the new frames read with the new ratio throughout.
    // Across ratio 1 the frames keep reading each position at its ratio.
    if (ratioJumped)
    {
        ratioCoverage = 0;
        framePhase = 0.0;
    }
    if (ratioJumped)
    {
        ratioJumped = false;
        std::fill (ratioHistory, ratioHistory + frameSize, targetRatio);
    }

    if (currentRatio == targetRatio)
        return;

    const int n = frameSize;
    const float r = targetRatio;
    currentRatio = r;
    peaksStale = true;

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
