// ShifterVoice, synthesis: running phases, the two band spectra and the
// overlap-add into the output rings. Runs every synthesisHop frames inside
// processFrame, after that frame's analysis.

#include "shifter/ShifterVoice.h"
#include "shifter/SplitSpectrum.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

using namespace voiceMath;

namespace
{
    // A frame read more than 5 % off its geometry's ratio is out of its
    // steady shape (see synthesiseFrame).
    constexpr float squeezeLimit = 1.05f;
    // Beyond this the glide is bridged as a jump instead (see synthesiseFrame).
    constexpr float maxSqueeze = 2.0f;
}

//==============================================================================
// Audio thread

void ShifterVoice::synthesiseFrame()
{
    // A frame of a new framing holds each partial at another bin than the last
    // synthesised frame: the running phases move with the partials.
    const bool continuing = bridge.continuesPhases();
    if (analysisFraming != synthesisFraming && ! continuing)
        for (int ch = 0; ch < channelCount; ++ch)
            remapRunningPhases (ch, synthesisFraming / analysisFraming);
    synthesisFraming = analysisFraming;
    chooseBandMask();

    findPeakRegions();
    for (int ch = 0; ch < channelCount; ++ch)
        synthesise (ch);

    // Every pending restart has now been taken up; after a jump the continued
    // phases replace them all.
    // (held in locals: the byte stores could otherwise change the bound)
    const std::uint8_t kept = continuing ? 0 : restartedNow;
    std::uint8_t* const restart = binRestart;
    const int bins = halfSize;
    for (int k = 0; k < bins; ++k)
        restart[k] = (std::uint8_t) (restart[k] & kept);
    bridge.firstFrameSynthesised();

    // A frame read where earlier frames set a ratio far from the geometry's
    // (a fast glide) is squeezed or spread out of its steady shape: the high
    // band's narrow arch, a quarter of the frame, would leave gaps between
    // the frames (a 2 kHz tone gliding 1 -> 0.25 over 100 ms at N = 8192 and
    // 48 kHz fell silent for 20 ms). Until the frames read at their own ratio
    // again the high band goes under W1, as after a jump.
    const float readRatio = rings.ratioAt (0, geometry.ratio);
    if (readRatio > geometry.ratio * squeezeLimit || readRatio * squeezeLimit < geometry.ratio)
        squeezedFrames = JumpBridge::overlapFrames;
    // Squeezed more than twice, the frames no longer overlap enough to carry
    // the sound at all (gliding from 1.5 to 1/16 over 100 ms at N = 8192 and
    // 48 kHz left 492 zeros in a row): the glide is bridged as a jump, which
    // sets every position's ratio afresh.
    if (readRatio > geometry.ratio * maxSqueeze || readRatio * maxSqueeze < geometry.ratio)
        bridge.requestJump();

    overlapAddFrame();
    bridge.frameAdded();
    squeezedFrames = std::max (squeezedFrames - 1, 0);

    // The next frame's place, by the newest ratio's geometry.
    const bool wasStretched = geometry.stretched();
    updateGeometry();
    if (! wasStretched && ! geometry.stretched())
    {
        placeNextFrame();
        spanPlaced = false;
    }
    else
    {
        const double readStart = framePhase;
        framePhase = 0.0;
        advanceSynthesisHop();
        spanPlaced = wasStretched || geometry.stretched();
        if (spanPlaced)
            measurePlacedSpan (readStart);
    }

    // A new framing is analysed before the next synthesis, which would
    // otherwise place a frame of the old framing by the new geometry (across
    // ratio 1 the synthesis hop can be the shorter).
    if (geometry.framing() != analysisFraming)
        bringAnalysisForward (geometry.analysisHop - synthesisHop);
}

void ShifterVoice::chooseBandMask()
{
    // The bands split by the frequency a bin has in steady state at the ratio
    // the frame is read at: every frame overlapping a position then gives a
    // partial to the same band, and each band's window weight matches what it
    // holds. In steady state that is the frame's own bin. A frame read at
    // another ratio than its framing (a glide, or frames of both framings
    // meeting across ratio 1) takes the mask at its bins so scaled.
    const float readRatio = rings.ratioAt (0, geometry.ratio);
    const float scale = std::min (readRatio, 1.0f) / analysisFraming;
    const float* mask = tables.bandMask;
    frameBandMask = mask;
    if (scale == 1.0f)
        return;

    const float last = (float) (halfSize - 1);
    for (int k = 0; k < halfSize; ++k)
    {
        const float position = std::min ((float) k * scale, last);
        const int i = (int) position;
        const int next = std::min (i + 1, halfSize - 1);
        scaledBandMask[k] = mask[i] + (mask[next] - mask[i]) * (position - (float) i);
    }
    frameBandMask = scaledBandMask;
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
    const SplitSpectrum<float> running (outputPhasor[ch], halfSize);
    float* re = running.re;
    float* im = running.im;
    const int last = halfSize - 1;
    const auto move = [&] (int k) // [audio]
    {
        const int from = (int) std::lround (std::min ((float) k * mapping, (float) last));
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
    const int bins = geometry.activeBins;
    if (peaksStale)
    {
        peaksStale = false;
        std::int32_t* const peak = binPeak;
        forEachPeakRegion (magnitudeSum, bins, [peak] (int from, int to, int p) // [audio]
                           { std::fill (peak + from, peak + to, p); });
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

    if (geometry.ratio < 1.0f || geometry.ratio > 1.0f)
        unlockOtherPartials();
}

void ShifterVoice::unlockOtherPartials()
{
    // A locked bin sounds at its peak's running frequency plus its own analysed
    // offset from the peak: r f_peak + (f_bin - f_peak), which is r f_bin only
    // where the bin carries the peak's own partial (or at ratio 1). A bin whose
    // measured frequency lies more than half a bin from its peak's holds
    // another partial (close chords put two within a few bins): it leaves the
    // lock (and follows that partial, 3). The measure is shared by the channels: the
    // channels' advances summed by magnitude. Bins or peaks that restart keep
    // the lock, which starts them coherently. Half a bin turns by pi times
    // the span the advances cover over N, in frame samples: a span taken as
    // it comes, negative where frames of a falling framing are centred on
    // earlier input (a fast glide far below 1), gave a negative tolerance
    // that freed every bin, and the bins of one partial cancelled (8 kHz
    // gliding 1.5 -> 1/16 over 100 ms at N = 8192 dipped 7 dB).
    const double frameHop = std::abs (advanceSpan) / (double) analysisFraming;
    const float halfBinTurn = (float) (piDouble * frameHop / (double) frameSize());
    const float tolerance = std::tan (std::min (halfBinTurn, 0.49f * piFloat));
    const auto restartBits = (std::uint8_t) (restartedNow | restartPending);

    // 1. Each bin's advance as measured: the channels' advances summed by
    // magnitude.
    const SplitSpectrum<float> sum (summedAdvance, halfSize);
    const int grouped = groupedBins();
    for (int k = 0; k < grouped; k += 4)
    {
        __m128 re = _mm_setzero_ps(), im = _mm_setzero_ps();
        for (int ch = 0; ch < channelCount; ++ch)
        {
            const SplitSpectrum<const float> advance (phaseAdvance[ch], halfSize);
            const __m128 m = _mm_load_ps (magnitude[ch] + k);
            re = _mm_add_ps (re, _mm_mul_ps (m, _mm_load_ps (advance.re + k)));
            im = _mm_add_ps (im, _mm_mul_ps (m, _mm_load_ps (advance.im + k)));
        }
        _mm_store_ps (sum.re + k, re);
        _mm_store_ps (sum.im + k, im);
    }

    // 2. Locked bins whose advance turns from their peak's by more than the
    // tolerance advance alone; four bins at a time, peaks' values gathered.
    const __m128 limit = _mm_set1_ps (tolerance);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const int active = geometry.activeBins;
    int firstFreed = active, endFreed = 0;
    for (int k = 0; k < grouped; k += 4)
    {
        const int* p = binPeak + k;
        const std::uint8_t peakRestarts[4] = { binRestart[p[0]], binRestart[p[1]], binRestart[p[2]], binRestart[p[3]] };
        const __m128 lanes = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_add_epi32 (_mm_set1_epi32 (k), _mm_setr_epi32 (0, 1, 2, 3)), _mm_set1_epi32 (active)));
        const __m128 restarting = _mm_or_ps (flagMask (binRestart + k, restartBits), flagMask (peakRestarts, restartBits));
        const __m128 candidate = _mm_andnot_ps (restarting, _mm_and_ps (lanes, laneEquals (phaseMode + k, lockToPeak)));
        if (_mm_movemask_ps (candidate) == 0)
            continue;

        // the turn between the two advances: the frequency difference over a hop
        const __m128 kr = _mm_load_ps (sum.re + k), ki = _mm_load_ps (sum.im + k);
        const __m128 pr = _mm_setr_ps (sum.re[p[0]], sum.re[p[1]], sum.re[p[2]], sum.re[p[3]]);
        const __m128 pi = _mm_setr_ps (sum.im[p[0]], sum.im[p[1]], sum.im[p[2]], sum.im[p[3]]);
        const __m128 dr = _mm_add_ps (_mm_mul_ps (kr, pr), _mm_mul_ps (ki, pi));
        const __m128 di = _mm_sub_ps (_mm_mul_ps (ki, pr), _mm_mul_ps (kr, pi));
        const __m128 keep = _mm_and_ps (_mm_cmpgt_ps (dr, _mm_setzero_ps()), _mm_cmple_ps (_mm_andnot_ps (signBit, di), _mm_mul_ps (limit, dr)));
        const int unlock = _mm_movemask_ps (_mm_andnot_ps (keep, candidate));
        if (unlock == 0)
            continue;
        for (int lane = 0; lane < 4; ++lane)
            if ((unlock & (1 << lane)) != 0)
                phaseMode[k + lane] = advancePhase;
        firstFreed = std::min (firstFreed, k);
        endFreed = k + 4;
    }

    // 3. The bins so freed carry the other partial together: run on one by
    // one, they would each keep whatever phase they had and no longer add up
    // to that partial's shape (at +12 st the lowest note of a close low chord
    // came out 15 dB down and 10 cents flat). Each run of freed bins is
    // locked to its strongest bin, where the bins' measured frequencies agree
    // with that one's (as in 2); the strongest runs on as a peak of its own.
    // Only the groups step 2 freed bins in hold any.
    const auto sameFrequency = [&] (int a, int b) // [audio]
    {
        const float dr = sum.re[a] * sum.re[b] + sum.im[a] * sum.im[b];
        const float di = sum.im[a] * sum.re[b] - sum.re[a] * sum.im[b];
        return dr > 0.0f && std::abs (di) <= tolerance * dr;
    };
    const auto freed = [this] (int k) // [audio]
    { return phaseMode[k] == advancePhase && binPeak[k] != k; };
    const int searched = std::min (endFreed, active);
    for (int k = firstFreed; k < searched;)
    {
        if (! freed (k))
        {
            ++k;
            continue;
        }
        int end = k, strongest = k;
        float strongestLevel = magnitudeSum[k];
        for (; end < searched && freed (end); ++end)
            if (magnitudeSum[end] > strongestLevel)
            {
                strongest = end;
                strongestLevel = magnitudeSum[end];
            }

        binPeak[strongest] = strongest;
        for (int j = k; j < end; ++j)
            if (j != strongest && sameFrequency (j, strongest))
            {
                binPeak[j] = strongest;
                phaseMode[j] = lockToPeak;
            }
        k = end;
    }
}

void ShifterVoice::synthesise (int ch)
{
    const SplitSpectrum<const float> advance (phaseAdvance[ch], halfSize);
    const SplitSpectrum<const float> last (lastPhasor[ch], halfSize);
    const SplitSpectrum<float> running (outputPhasor[ch], halfSize);

    const __m128 eps = _mm_set1_ps (epsilon);
    const __m128 one = _mm_set1_ps (1.0f);

    // 1. Running phases, whole groups of four (lanes past activeBins are
    // silenced below): turned by the measured advance, or, where the bin's region
    // restarted at any analysis since the last synthesis, started again from the
    // newest analysed phasor (equal to the advance when the restart is that recent).
    const int bins = groupedBins();
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 ar = _mm_load_ps (advance.re + k);
        const __m128 ai = _mm_load_ps (advance.im + k);
        const __m128 pr = _mm_load_ps (running.re + k);
        const __m128 pi = _mm_load_ps (running.im + k);

        const __m128 restart = laneEquals (phaseMode + k, restartPhase);
        __m128 qr = _mm_sub_ps (_mm_mul_ps (pr, ar), _mm_mul_ps (pi, ai));
        __m128 qi = _mm_add_ps (_mm_mul_ps (pi, ar), _mm_mul_ps (pr, ai));
        qr = select (restart, _mm_load_ps (last.re + k), qr);
        qi = select (restart, _mm_load_ps (last.im + k), qi);

        // Back to length 1 at every synthesis: the analysed phasors are unit only
        // within the reciprocal estimate, and a running product of them drifts.
        // A phasor that silence has collapsed to 0 stays 0.
        const __m128 length = _mm_add_ps (_mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (qr, qr), eps), _mm_mul_ps (qi, qi))), eps);
        const __m128 scale = _mm_div_ps (one, length);
        _mm_store_ps (running.re + k, _mm_mul_ps (qr, scale));
        _mm_store_ps (running.im + k, _mm_mul_ps (qi, scale));
    }

    if (bridge.continuesPhases())
        continuePhases (ch);
    else if (readAtRatioOne())
        realignPeaks (ch);

    // 2. Every bin that is not a peak follows its peak.
    lockBinsToPeaks (ch);

    // 3. The two band spectra.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float* source = shaped ? shapedMagnitude[ch] : magnitude[ch];
    const SplitSpectrum<float> low (lowBand[ch], halfSize);
    const SplitSpectrum<float> high (highBand[ch], halfSize);
    const __m128 gain = _mm_set1_ps (outputGain);
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 amp = _mm_mul_ps (gain, _mm_load_ps (source + k));
        const __m128 qr = _mm_load_ps (running.re + k);
        const __m128 qi = _mm_load_ps (running.im + k);
        const __m128 m = _mm_load_ps (frameBandMask + k);
        const __m128 highShare = _mm_sub_ps (one, m);
        const __m128 realPart = _mm_mul_ps (qr, amp);
        const __m128 imagPart = _mm_mul_ps (amp, qi);
        _mm_store_ps (low.re + k, _mm_mul_ps (m, realPart));
        _mm_store_ps (low.im + k, _mm_mul_ps (m, imagPart));
        _mm_store_ps (high.re + k, _mm_mul_ps (realPart, highShare));
        _mm_store_ps (high.im + k, _mm_mul_ps (highShare, imagPart));
    }

    keepDcBinReal (ch);

    const int silentFrom = std::max (geometry.activeBins, 0);
    std::fill (low.re + silentFrom, low.re + halfSize, 0.0f);
    std::fill (low.im + silentFrom, low.im + halfSize, 0.0f);
    std::fill (high.re + silentFrom, high.re + halfSize, 0.0f);
    std::fill (high.im + silentFrom, high.im + halfSize, 0.0f);

    transform.inverse (lowBand[ch]);
    transform.inverse (highBand[ch]);
}

void ShifterVoice::keepDcBinReal (int ch)
{
    // Bin 0's pair is (DC, Nyquist), two real values, not one complex bin: a
    // running or peak-locked phasor there would turn DC into a Nyquist tone,
    // which a frame read at another ratio then moves to fold (R sr / 2) as a
    // whistle. Away from ratio 1, DC keeps its analysed share of the bin's
    // magnitude and the Nyquist slot stays empty (it carries no partial that a
    // shift could follow). Where bin 0 lies in the region of a partial above
    // it, its analysed value is that partial's skirt at the analysis, which
    // swings with the partial's phase there: repeated over the syntheses it
    // would rebuild the partial unshifted (a 21.5 Hz sine at +12 st kept a
    // line at 21.5 Hz, 13 dB under the shifted one). A real value cannot
    // follow a shifted phase, so DC then stays silent too.
    if (! (geometry.ratio < 1.0f || geometry.ratio > 1.0f))
        return;

    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float amplitude = outputGain * (shaped ? shapedMagnitude[ch][0] : magnitude[ch][0]);
    const float dc = binPeak[0] == 0 ? amplitude * lastPhasor[ch][0] : 0.0f;
    const float lowShare = frameBandMask[0];
    lowBand[ch][0] = lowShare * dc;
    highBand[ch][0] = (1.0f - lowShare) * dc;
    lowBand[ch][halfSize] = highBand[ch][halfSize] = 0.0f;
}

bool ShifterVoice::readAtRatioOne() const
{
    // Steady at ratio 1: the geometry's ratio, the framing and every position
    // the frame reaches (those no frame has reached yet take the geometry's).
    if (geometry.ratio != 1.0f || analysisFraming != 1.0f)
        return false;
    return rings.coveredRatiosAre (1.0f);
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
    const double hop = (double) geometry.analysisHop;
    const double age = (double) analysisCounter; // frames since the analysis
    const SplitSpectrum<const float> advance (phaseAdvance[ch], halfSize);
    const SplitSpectrum<const float> last (lastPhasor[ch], halfSize);
    const SplitSpectrum<float> running (outputPhasor[ch], halfSize);
    for (int k = 0; k < geometry.activeBins; ++k)
    {
        if (phaseMode[k] != advancePhase)
            continue;

        // Where the synthesis falls on the analysis (always, unless an
        // excursion moved it) the target is the analysed phasor itself: most
        // bins are checked without trigonometry.
        if (age == 0.0)
        {
            const float dr = last.re[k] * running.re[k] + last.im[k] * running.im[k];
            const float di = last.im[k] * running.re[k] - last.re[k] * running.im[k];
            if (dr > 0.0f && std::abs (di) <= (float) negligibleTurn * dr)
                continue;
        }

        // the partial's frequency: the advance nearest to the bin centre's
        const double turn = std::atan2 ((double) advance.im[k], (double) advance.re[k]);
        const double rate = rateNearBin (turn, twoPi * (double) k / (double) frameSize(), hop);
        const double target = std::atan2 ((double) last.im[k], (double) last.re[k]) + rate * age;
        const double offset = wrapped (target - std::atan2 ((double) running.im[k], (double) running.re[k]));
        if (! (std::abs (offset) > negligibleTurn))
            continue;

        const double step = std::clamp (offset, -maxRealignTurn, maxRealignTurn);
        const float c = (float) std::cos (step), s = (float) std::sin (step);
        const float re = running.re[k] * c - running.im[k] * s;
        running.im[k] = running.im[k] * c + running.re[k] * s;
        running.re[k] = re;
    }
}

void ShifterVoice::lockBinsToPeaks (int ch)
{
    // The bin keeps its analysed offset from the peak: out_k = out_p * an_k * conj (an_p),
    // four bins at a time with the peaks' values gathered. Peaks are never
    // locked themselves, so every out_p read here is already final.
    const SplitSpectrum<const float> last (lastPhasor[ch], halfSize);
    const SplitSpectrum<float> running (outputPhasor[ch], halfSize);
    const __m128 eps = _mm_set1_ps (epsilon);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 three = _mm_set1_ps (3.0f);

    // Every bin's turn from its analysed phasor to its running one, of which
    // the peaks' are read: out_p * conj (an_p).
    const SplitSpectrum<float> turn (peakTurn, halfSize);
    const int bins = groupedBins();
    for (int k = 0; k < bins; k += 4)
    {
        const __m128 outRe = _mm_load_ps (running.re + k), outIm = _mm_load_ps (running.im + k);
        const __m128 anRe = _mm_load_ps (last.re + k), anIm = _mm_load_ps (last.im + k);
        _mm_store_ps (turn.re + k, _mm_add_ps (_mm_mul_ps (outRe, anRe), _mm_mul_ps (outIm, anIm)));
        _mm_store_ps (turn.im + k, _mm_sub_ps (_mm_mul_ps (outIm, anRe), _mm_mul_ps (outRe, anIm)));
    }

    for (int k = 0; k < bins; k += 4)
    {
        const __m128 lock = laneEquals (phaseMode + k, lockToPeak);
        if (_mm_movemask_ps (lock) == 0)
            continue;

        const int* p = binPeak + k;
        const __m128 turnRe = _mm_setr_ps (turn.re[p[0]], turn.re[p[1]], turn.re[p[2]], turn.re[p[3]]);
        const __m128 turnIm = _mm_setr_ps (turn.im[p[0]], turn.im[p[1]], turn.im[p[2]], turn.im[p[3]]);
        const __m128 ar = _mm_load_ps (last.re + k);
        const __m128 ai = _mm_load_ps (last.im + k);
        __m128 qr = _mm_sub_ps (_mm_mul_ps (ar, turnRe), _mm_mul_ps (ai, turnIm));
        __m128 qi = _mm_add_ps (_mm_mul_ps (ai, turnRe), _mm_mul_ps (ar, turnIm));

        // Both phasors are unit within the reciprocal estimate, so q is nearly
        // unit: one Newton step on the reciprocal root brings it to length 1.
        const __m128 s2 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (qr, qr), eps), _mm_mul_ps (qi, qi));
        const __m128 y = _mm_rsqrt_ps (s2);
        const __m128 scale = _mm_mul_ps (_mm_mul_ps (half, y), _mm_sub_ps (three, _mm_mul_ps (_mm_mul_ps (s2, y), y)));
        qr = _mm_mul_ps (qr, scale);
        qi = _mm_mul_ps (qi, scale);
        _mm_store_ps (running.re + k, select (lock, qr, _mm_load_ps (running.re + k)));
        _mm_store_ps (running.im + k, select (lock, qi, _mm_load_ps (running.im + k)));
    }
}

void ShifterVoice::overlapAddFrame()
{
    // Every channel's low and high band frame is added into the output rings
    // from the next position to be read. After a jump the new frames come in
    // under the cross-fade, until the read position has passed it.
    bridge.updateFade (rings.positionsSince (bridge.crossFade().origin));

    OutputRings::Frame frame {};
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        frame.low[ch] = lowBand[ch];
        frame.high[ch] = highBand[ch];
    }
    frame.channels = channelCount;
    frame.lowWindow = tables.analysisWindow;
    const bool wideHighBand = bridge.highBandUnderAnalysisWindow() || squeezedFrames > 0;
    const float* highBandWindow = geometry.ratio == 1.0f ? tables.highBandWindow : tables.evenHighBandWindow;
    frame.highWindow = wideHighBand ? tables.analysisWindow : highBandWindow;
    frame.fadeIn = bridge.fading() ? &bridge.crossFade() : nullptr;

    // Below ratio 1 the analysis has stretched the frame by its framing:
    // frame sample s holds the input s * framing after the frame's start, and
    // each position reads the frame at its own ratio over the framing. In
    // steady state the rate is 1 and the frame goes out as it is.
    // At 1 and above the frame is read at each position's ratio until its end
    // (frame sample N), compressed into about N / ratio positions, from
    // framePhase (see placeNextFrame); both windows are read where the frame
    // is, at the length floor too (stretched over the floored length, they
    // would be read over only the first N / (r L) of it). The frame runs until
    // its read reaches its end: past N positions where earlier frames below
    // ratio 1 set ratios under 1.
    const int reach = 2 * frameSize() - 1; // never onto the position being read
    OutputRings::Read read {};
    if (geometry.stretched())
        read = { 0.0, (double) analysisFraming, reach, geometry.ratio };
    else
        read = { framePhase, 1.0, reach, geometry.ratio };
    rings.addFrame (frame, read);
}
