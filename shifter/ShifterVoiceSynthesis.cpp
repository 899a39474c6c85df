// ShifterVoice, synthesis: running phases, the two band spectra and the
// overlap-add into the output rings. Runs every synthesisHop frames inside
// processFrame, after that frame's analysis.

#include "shifter/ShifterVoice.h"
#include "shifter/PhasorKernels.h"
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

    // A bin whose measured frequency moves by this much (in bins) between
    // analyses counts half as loud in the peak search (see measureSteadiness).
    constexpr float steadyWander = 0.1f;
    // A peak whose frequency moves by more than this (in bins) holds no
    // steady partial whose shape the window tells (see steadyPartialAt): the
    // pure bins of a close chord move by up to 0.12, those between two of its
    // notes by 0.25 to 0.5, and those of a short burst by more.
    constexpr float steadyPeakWander = 0.2f;
    // Analyses after a restart before a bin's steadiness counts: a click
    // stays in the frames for eight, its bins measuring their own centres,
    // as steady as any partial, and the bins of an onset restart at
    // different analyses, each measuring its movement from another start.
    constexpr int settledAge = 8;
    // Analyses after an onset (see updateAges) in which a peak's bins stay
    // locked to it: a 20 ms sound that starts entering a frame has left it
    // a frame and a half later.
    constexpr int onsetReach = 12;
    // Two neighbouring bins whose measured frequencies lie closer than this
    // (in bins) hold the same partial, for the peak search: a bin between
    // two notes 1.4 bins apart measures up to a bin from the steadier one
    // beside it as they beat, and at three quarters of a bin it took the
    // peak from it now and then.
    constexpr float samePartialBins = 1.0f;
    // The share of each analysis's movement in a bin's running measure of it.
    constexpr float wanderShare = 0.3f;
    // How much more a neighbour must hold than a steady partial's peak to
    // take its place in the peak search (see measureSteadiness).
    constexpr float keptPeak = 1.25f;
    // The share of each analysis's measured position in a steady partial's
    // running position for its shares (see findSteadyPartials): the beat of
    // a neighbour one and a half bins away swings the measure by up to a
    // sixth of a bin, every five or six analyses at N = 2048 and 48 kHz; the
    // running position keeps a sixth of that.
    constexpr float positionShare = 0.15f;
    // A measured position this far (in bins) from the running one starts it
    // afresh: the partial has moved.
    constexpr float positionJump = 0.25f;
    // Half the width, in bins, of the sine window's main lobe: a partial puts
    // a share in the bins closer than this.
    constexpr double mainLobe = 1.5;
    // A peak whose measured frequency lies further than this from its own
    // bin does not tell its partial's shape.
    constexpr double peakReach = 1.0;
    // Two peaks whose measured frequencies lie closer than this (in bins)
    // hold one partial between them, not two.
    constexpr float partialSpacing = 0.75f;
    // A bin holding more than this times the shares its neighbouring steady
    // partials put in it holds one more partial.
    constexpr double explainedShare = 1.25;

    // The turn (radians) that a frequency one bin higher adds over `span`
    // input samples of a frame read at `framing` (a span of earlier input,
    // negative, as much as a later one).
    inline float turnPerBin (double span, float framing, int frameSize) // [audio]
    {
        return (float) (twoPi * std::abs (span) / ((double) framing * (double) frameSize));
    }

    // Whether the advances of bins a and b turn from each other by no more
    // than atan (tolerance): the two measure nearly the same frequency.
    inline bool advancesAgree (const SplitSpectrum<const float>& advance, int a, int b, float tolerance) // [audio]
    {
        const float dr = advance.re[a] * advance.re[b] + advance.im[a] * advance.im[b];
        const float di = advance.im[a] * advance.re[b] - advance.re[a] * advance.im[b];
        return dr > 0.0f && std::abs (di) <= tolerance * dr;
    }

    // The value a partial at `position` bins puts in bin 0 with its mirror
    // image, per unit of the sum of its peak bin's two parts: bin 0 holds the
    // plain transform's DC, the other bins the pair (H[k], H[N - k]), which is
    // the complex value turned by pi/4 and scaled by sqrt 2, so the DC is
    // 2 Re (share X_q) = share (re_q + im_q).
    inline float dcShare (int peak, double position) // [audio]
    {
        return (float) windowShare ((double) peak - position, -position);
    }

    // Bins above DC searched for the partial whose skirt bin 0 holds, where
    // the peak search took bin 0 for a peak of its own (its value swings
    // with that partial's phase): past them the skirt is 40 dB down.
    constexpr int dcReach = 3;
    // Bin 0 holds a partial and its mirror image: at most sqrt 2 times the
    // partial's share of its peak's pair magnitude.
    constexpr float sqrtTwo = 1.4142135f;
    // What taking a low partial's shares out of bin 0 leaves there, as a
    // share of them: about 0.3 % (the window's shape as the shares assume
    // it is not the sampled window's). Run on as a peak of its own, it put
    // a line at the partial's unshifted frequency 75 dB under it.
    constexpr float takeOutResidue = 0.01f;

    // How far above a bin (in bins) a partial's skirt is looked for: past
    // it the skirt lies more than 84 dB under the partial.
    constexpr int skirtReach = 64;
    // The bins above DC that share a partial with its mirror image most,
    // where the analysis takes the image out (see removeLowMirror) and
    // joinLowSkirt leaves them be.
    constexpr int lowestBins = 2;
    // From this bin up a partial's mirror image puts less than -96 dB of
    // it in any bin (1 / (4 q^2)): its skirt is left as analysed.
    constexpr int modelledSkirt = 128;
    // Below this share of the partial's own skirt in a bin its mirror
    // image's is left as analysed (-34 dB): nearer the partial the model,
    // off by the window's shape as windowShare takes it, did worse (a sine
    // on bin 21 at +7 st kept a line 2 bins under it at -78 dBFS).
    constexpr double mirrorWorthModelling = 0.02;
    // At most what a partial at `position` (bins), peak bin `peak`, puts in
    // `bin` with its mirror image, per unit of its peak's magnitude.
    inline double skirtShare (int peak, double position, int bin) // [audio]
    {
        const double offset = (double) peak - position;
        return std::abs (windowShare (offset, (double) bin - position)) + std::abs (windowShare (offset, (double) bin + position));
    }
}

//==============================================================================
// Audio thread

void ShifterVoice::synthesiseFrame()
{
    // Re-measured advances joined the last frame to the one before; this one
    // follows at the plain span.
    if (advancesReframed && reframedAdvancesUsed)
    {
        for (int ch = 0; ch < channelCount; ++ch)
            std::copy (followingAdvance[ch], followingAdvance[ch] + frameSize(), phaseAdvance[ch]);
        advanceSpan = followingSpan;
        advancesReframed = reframedAdvancesUsed = false;
    }

    // A frame of a new framing holds each partial at another bin than the last
    // synthesised frame: the running phases move with the partials.
    const bool continuing = bridge.continuesPhases();
    if (analysisFraming != synthesisFraming && ! continuing)
        for (int ch = 0; ch < channelCount; ++ch)
            remapRunningPhases (ch, synthesisFraming / analysisFraming);
    synthesisFraming = analysisFraming;
    chooseBandMask();
    shapeMissingBins();

    findPeakRegions();
    if (geometry.ratio != 1.0f)
        splitPartials();

    // Bins whose frames add out of phase are made up while the ratio holds
    // still away from 1 and the frames keep their steady shape (see
    // CoherenceGain). The magnitudes are fresh unless the newest analysis is
    // older than the hop that ends here and was not analysed afresh (below
    // ratio 1 they always are).
    const float readRatio = rings.ratioAt (0, geometry.ratio);
    const bool steady = (geometry.ratio < 1.0f || geometry.ratio > 1.0f) && ! geometry.floored && ! bridge.fading() && squeezedFrames == 0 && readRatio == geometry.ratio && targetRatio == geometry.ratio;
    CoherenceGain::Partials partials;
    if (geometry.ratio > 1.0f)
        partials = { binPeak, partialPosition };
    coherenceGain.beginFrame (steady, synthesisHop, analysisCounter < synthesisHop || analysisCounter > geometry.analysisAgeLimit, magnitudeSum, partials, geometry.activeBins);
    if (movesShares())
        findNeighbourShares();
    for (int ch = 0; ch < channelCount; ++ch)
        synthesise (ch);
    coherenceGain.endFrame (geometry.ratio != 1.0f ? partialBandMask : frameBandMask, geometry.activeBins);
    reframedAdvancesUsed = advancesReframed;
    if (continuing)
        advanceSpan = continuedSpan();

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
        leadInSettled = false;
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

void ShifterVoice::splitPartials()
{
    // Away from ratio 1 each partial goes to the bands whole: every bin of a
    // peak's region takes the band mask at the partial's frequency (the
    // vertex of the parabola through the peak and its neighbours), so a
    // partial between two bins keeps one share as its top bin changes. Split
    // bin by bin, a partial in the crossover had its skirt cut differently in
    // each band; neither band's windows then overlap-added it flat, and it
    // beat at the synthesis rate (lines 70 dB under it). So did the far skirt
    // of a lone partial, cut where it left the crossover (lines at twice the
    // synthesis rate 80 dB under a 1.4 kHz sine at -12 st and 48 kHz): the
    // whole region goes with its peak. Ratio 1 splits by bin, as it always
    // has. Shared by the channels, as the regions are.
    const float* m = magnitudeSum;
    const float* mask = frameBandMask;
    float* const share = partialBandMask;
    const int bins = groupedBins();
    const int last = halfSize - 1;
    // (a region's bins share their peak's share: found once per region)
    int sharePeak = -1;
    float peakShare = 0.0f;
    const std::int32_t* const peaks = binPeak;
    for (int k = 0; k < bins; k += 4)
    {
        // four bins of the region before at once (most regions span several)
        const __m128i samePeak = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (peaks + k)), _mm_set1_epi32 (sharePeak));
        if (_mm_movemask_epi8 (samePeak) == 0xffff)
        {
            _mm_storeu_ps (share + k, _mm_set1_ps (peakShare));
            continue;
        }
        for (int j = k; j < k + 4; ++j)
        {
            const int p = peaks[j];
            if (p != sharePeak)
            {
                float centre = (float) p;
                if (p > 0 && p < last)
                {
                    const float curvature = m[p - 1] - 2.0f * m[p] + m[p + 1];
                    if (curvature < 0.0f)
                        centre += std::clamp (0.5f * (m[p - 1] - m[p + 1]) / curvature, -0.5f, 0.5f);
                }
                const int i = std::min ((int) centre, last - 1);
                peakShare = mask[i] + (mask[i + 1] - mask[i]) * (centre - (float) i);
                sharePeak = p;
            }
            share[j] = peakShare;
        }
    }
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
    const bool shifting = geometry.ratio < 1.0f || geometry.ratio > 1.0f;
    if (shifting)
        sumAdvances();
    const bool analysed = peaksStale;
    if (peaksStale)
    {
        peaksStale = false;
        const float* m = magnitudeSum;
        if (geometry.ratio > 1.0f)
        {
            measureSteadiness();
            m = peakLevel;
        }
        else
        {
            wanderWait = std::max (wanderWait, 1);
        }
        std::int32_t* const peak = binPeak;
        forEachPeakRegion (m, bins, [peak] (int from, int to, int p) // [audio]
                           { std::fill (peak + from, peak + to, p); });
    }

    // A peak runs on by its own measured advance, or restarts from its analysed
    // phase after a transient; every other bin keeps its analysed offset from its
    // peak, so the partial stays one coherent shape at any ratio. Four bins at a
    // time; lanes past activeBins restart (they are silenced anyway).
    // (the arrays held in locals: the byte stores could otherwise change them)
    const auto restartBits = (std::uint8_t) (restartedNow | restartPending);
    const __m128i zero = _mm_setzero_si128();
    const int grouped = groupedBins();
    const std::uint8_t* const restarts = binRestart;
    const std::int32_t* const peaks = binPeak;
    std::uint8_t* const modeOf = phaseMode;
    for (int k = 0; k < grouped; k += 4)
    {
        const __m128i restarting = flagLanes (restarts + k, restartBits);

        const __m128i index = _mm_add_epi32 (_mm_set1_epi32 (k), _mm_setr_epi32 (0, 1, 2, 3));
        const __m128i peak = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (peaks + k));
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
        std::memcpy (modeOf + k, &modes, sizeof (modes));
    }

    if (geometry.ratio > 1.0f)
        findSteadyPartials (analysed);
    else if (shifting)
        findLowestPartial();
    if (shifting)
        unlockOtherPartials();
    if (geometry.ratio > 1.0f)
        joinLowSkirt (bins);
    else if (geometry.ratio < 1.0f)
        joinLowSkirt (placeLowPeaks());
    else
        skirtPartial = 0;
}

void ShifterVoice::sumAdvances()
{
    // Each bin's advance as measured, shared by the channels: their advances
    // summed by magnitude.
    const phasorKernels::AdvanceSums sums { halfSize, channelCount, { phaseAdvance[0], phaseAdvance[1] }, { magnitude[0], magnitude[1] }, summedAdvance };
    phasorKernels::sumAdvances (phasorKernel, sums, 0, groupedBins());
}

void ShifterVoice::measureSteadiness()
{
    // A bin that holds one partial measures the same frequency at every
    // analysis; one between two partials of a close chord measures their mix,
    // which swings with their beat (by a third of a bin and more for partials
    // 1.4 bins apart). The peaks are found on the magnitudes weighted by how
    // steady each bin's frequency is, so a partial runs on the bin that holds
    // it most purely, whatever bin of it the beat makes loudest. A peak that
    // hopped between the bins of its partial added part of the mix's swing to
    // the partial's phase at every hop: the notes of a close low chord went
    // off pitch by up to 3 cents and their level swung.
    // The movement is the turn between this analysis's advance and the last,
    // taken by its sine (1 for a quarter turn or more); a bin's first two
    // analyses after a restart have no two advances to compare and leave it
    // as it was. Advances over another span, re-measured for a new framing
    // or continued across a jump, or after analyses not measured, do not
    // compare: the measure starts afresh, every bin moving (a tone jumping
    // from 0.97 to 1.05 dipped 2.6 dB while its bins' advances across the
    // jump counted as movement of some bins only).
    const double span = advanceSpan / (double) analysisFraming;
    if (span != wanderSpan)
        wanderWait = std::max (wanderWait, 1);
    wanderSpan = span;
    const bool compared = wanderWait == 0;
    if (! compared)
    {
        --wanderWait;
        std::fill (frequencyWander + 0, frequencyWander + halfSize, 1.0f);
    }

    const float steadyTurn = steadyWander * turnPerBin (advanceSpan, analysisFraming, frameSize());
    const float scale = 1.0f / (steadyTurn * steadyTurn);
    const SplitSpectrum<const float> now (summedAdvance, halfSize);
    const int bins = geometry.activeBins;
    // four bins at a time or more; lanes past activeBins are silent bins' and unread
    const phasorKernels::Wander wandered { halfSize, summedAdvance, lastSummedAdvance, frequencyWander, binAge, compared, wanderShare };
    phasorKernels::compareAdvances (phasorKernel, wandered, 0, groupedBins());

    // Only a bin beside a steadier one that holds the same partial (the
    // two measure frequencies within samePartialBins) counts less: a bin that is
    // its partial's best, however much its neighbours' partials move it,
    // stays its peak.
    const float tolerance = std::tan (std::min (samePartialBins * turnPerBin (advanceSpan, analysisFraming, frameSize()), 0.49f * piFloat));
    const float* const wander = frequencyWander;
    const auto purer = [&] (int j, int k) // [audio]
    { return binAge[j] >= settledAge && wander[j] < wander[k] && advancesAgree (now, k, j, tolerance); };
    const auto weigh = [&] (int k) // [audio]
    {
        const bool settled = binAge[k] >= settledAge;
        const bool purerBelow = settled && k > 0 && purer (k - 1, k);
        const bool purerAbove = settled && k + 1 < bins && purer (k + 1, k);
        const float w = purerBelow || purerAbove ? wander[k] : 0.0f;
        peakLevel[k] = magnitudeSum[k] / (1.0f + w * w * scale);
    };
    // The same four bins at a time where every bin has both neighbours.
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 limit = _mm_set1_ps (tolerance), scales = _mm_set1_ps (scale);
    const __m128i unsettled = _mm_set1_epi32 (settledAge - 1);
    const auto purerAt = [&] (int j, __m128 kr, __m128 ki, __m128 kw) // [audio] bins j .. j + 3 against the four (kr, ki, kw)
    {
        const __m128 jr = _mm_loadu_ps (now.re + j), ji = _mm_loadu_ps (now.im + j);
        const __m128 dr = _mm_add_ps (_mm_mul_ps (kr, jr), _mm_mul_ps (ki, ji));
        const __m128 di = _mm_sub_ps (_mm_mul_ps (ki, jr), _mm_mul_ps (kr, ji));
        const __m128 agree = _mm_and_ps (_mm_cmpgt_ps (dr, _mm_setzero_ps()), _mm_cmple_ps (_mm_andnot_ps (signBit, di), _mm_mul_ps (limit, dr)));
        const __m128 old = _mm_castsi128_ps (_mm_cmpgt_epi32 (widenBytes (binAge + j), unsettled));
        return _mm_and_ps (_mm_and_ps (old, _mm_cmplt_ps (_mm_loadu_ps (wander + j), kw)), agree);
    };
    int k = 0;
    for (; k < std::min (bins, 1); ++k)
        weigh (k);
    for (; k + 4 < bins; k += 4)
    {
        const __m128 kr = _mm_loadu_ps (now.re + k), ki = _mm_loadu_ps (now.im + k), kw = _mm_loadu_ps (wander + k);
        const __m128 settled = _mm_castsi128_ps (_mm_cmpgt_epi32 (widenBytes (binAge + k), unsettled));
        const __m128 purerNeighbour = _mm_or_ps (purerAt (k - 1, kr, ki, kw), purerAt (k + 1, kr, ki, kw));
        const __m128 w = _mm_and_ps (_mm_and_ps (settled, purerNeighbour), kw);
        const __m128 weight = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_mul_ps (w, w), scales));
        _mm_storeu_ps (peakLevel + k, _mm_div_ps (_mm_loadu_ps (magnitudeSum + k), weight));
    }
    for (; k < bins; ++k)
        weigh (k);

    // A steady partial's peak with another two bins away keeps its place
    // against a neighbour that outgrows it by less than keptPeak: between
    // two notes 1.5 bins apart a bin outgrows both at every few crests of
    // their beat, and each time took the region of the one beside it for an
    // analysis (the top note of
    // D3-F#3-A3 swung by 1 dB at +12 st, by where the beat fell on the
    // analyses). Not while the measure starts afresh, nor in the lowest
    // bins, where a partial's mirror image is taken out and its peak must
    // follow the bin that holds it most (a sine on bin 1 at +7 st left a
    // line at 550 Hz, 80 dB under it, when the peak kept its place).
    if (! compared)
        return;
    const float* const steady = sharePosition;
    float* const level = peakLevel;
    for (int j = lowestBins + 1; j + 2 < bins; ++j)
        if (steady[j] >= 0.0f && (steady[j - 2] >= 0.0f || steady[j + 2] >= 0.0f))
            level[j] *= keptPeak;
}

double ShifterVoice::steadyPartialAt (int peak, float wanderLimit) const
{
    // The frequency (in bins) of the partial a peak holds (see measuredBin).
    // Negative where the bin is no peak running on, has restarted lately,
    // its frequency wanders (see steadyPeakWander) or lies beyond the bin, so
    // the window does not tell the partial's shape.
    if (binPeak[peak] != peak || phaseMode[peak] != advancePhase || binAge[peak] < settledAge || frequencyWander[peak] > wanderLimit)
        return -1.0;
    const double at = measuredBin (peak);
    return std::abs (at - (double) peak) <= peakReach ? at : -1.0;
}

float ShifterVoice::spacingTolerance() const
{
    // For advancesAgree: two bins measuring partials closer than
    // partialSpacing. Beyond a quarter turn (spans far past the analysis hop)
    // a turn no longer tells: every two bins count as apart.
    const float spacingTurn = (float) partialSpacing * turnPerBin (advanceSpan, analysisFraming, frameSize());
    return spacingTurn < 0.49f * piFloat ? std::tan (spacingTurn) : 0.0f;
}

void ShifterVoice::findSteadyPartials (bool analysed)
{
    // steadyPartialAt for every bin. Most steady peaks of a rich spectrum are
    // side lobes of the partials around, measuring those partials more than
    // a bin away: their advances are first held against the bin's own turn,
    // which takes no arc tangent.
    // A partial's measured position swings with the beat of its neighbours'
    // skirts in its peak bin, and the shares it puts in the bins beside it,
    // told from that position by the window's shape, swung with it (by a
    // third for a sixth of a bin); what they missed stayed at the other
    // partial's pitch and beat with it (the top note of C3-E3-G3 at +3 st
    // swung by 1 dB). The shares take the position smoothed over the
    // analyses since the peak last moved (sharePosition); whether a bin
    // holds only its neighbours' shares is still told from the position as
    // measured.
    const float binTurn = turnPerBin (advanceSpan, analysisFraming, frameSize());
    const float wanderLimit = steadyPeakWander * binTurn;
    const float reachTurn = (float) peakReach * binTurn;
    const bool screened = reachTurn < 0.49f * piFloat;
    const float reach = std::tan (std::min (reachTurn, 0.49f * piFloat));
    const SplitSpectrum<const float> sum (summedAdvance, halfSize);
    const int bins = geometry.activeBins;
    // bin k's own turn over the span, by rotation from bin 0's: the same
    // while the span is, so made for every bin once for each span
    const SplitSpectrum<float> centre (centreTurn, halfSize);
    if (binTurn != centreTurnBin)
    {
        const double stepRe = std::cos ((double) binTurn), stepIm = std::sin ((double) binTurn);
        double centreRe = 1.0, centreIm = 0.0;
        for (int k = 0; k < halfSize; ++k)
        {
            centre.re[k] = (float) centreRe;
            centre.im[k] = (float) centreIm;
            const double nextRe = centreRe * stepRe - centreIm * stepIm;
            centreIm = centreIm * stepRe + centreRe * stepIm;
            centreRe = nextRe;
        }
        centreTurnBin = binTurn;
    }
    for (int k = 0; k < bins; ++k)
    {
        partialPosition[k] = -1.0f;
        if (binPeak[k] != k || phaseMode[k] != advancePhase || binAge[k] < settledAge || frequencyWander[k] > wanderLimit)
            continue;
        if (screened)
        {
            const float cr = centre.re[k], ci = centre.im[k];
            const float dr = sum.re[k] * cr + sum.im[k] * ci;
            const float di = sum.im[k] * cr - sum.re[k] * ci;
            if (! (dr > 0.0f && std::abs (di) <= reach * dr))
                continue;
        }
        partialPosition[k] = (float) steadyPartialAt (k, wanderLimit);
    }
    if (! analysed)
        return;
    for (int k = 0; k < bins; ++k)
    {
        const float at = partialPosition[k], was = sharePosition[k];
        sharePosition[k] = at < 0.0f || was < 0.0f || std::abs (at - was) > positionJump ? at : was + positionShare * (at - was);
    }
}

int ShifterVoice::placeLowPeaks()
{
    // Below ratio 1 no steadiness is measured (see measureSteadiness): while
    // the ratio holds still and the frames read at it, each peak above the
    // lowest bins that has run on settled takes the frequency its advance
    // measures, where that lies within its bin, for lowestPartial; up to
    // where a partial's skirt still tells. Returns the end of the bins so
    // placed.
    const int end = std::min (geometry.activeBins, modelledSkirt + skirtReach);
    const bool still = targetRatio == geometry.ratio && ! bridge.fading() && squeezedFrames == 0 && rings.ratioAt (0, geometry.ratio) == geometry.ratio;
    for (int k = lowestBins + 1; k < end; ++k)
    {
        partialPosition[k] = -1.0f;
        if (! still || binPeak[k] != k || phaseMode[k] != advancePhase || binAge[k] < settledAge)
            continue;
        const double at = measuredBin (k);
        if (std::abs (at - (double) k) <= peakReach)
            partialPosition[k] = (float) at;
    }
    return end;
}

int ShifterVoice::lowestPartial (int end) const
{
    // The lowest steady peak (see steadyPartialAt) that is a partial of its
    // own: one that a steady peak above it, with its mirror image, puts as
    // much in is a lobe of that one's skirt (its frequency measured modulo
    // the bins a hop's turn tells apart, so it looks steady). -1 where no
    // peak is steady. Only the peaks below `end` are looked at.
    const int bins = end;
    for (int k = 1; k < bins; ++k)
    {
        if (partialPosition[k] < 0.0f)
            continue;
        bool skirt = false;
        const int reach = std::min (k + skirtReach, bins);
        for (int j = k + 1; j < reach && ! skirt; ++j)
            skirt = partialPosition[j] >= 0.0f && (double) magnitudeSum[k] <= explainedShare * skirtShare (j, partialPosition[j], k) * (double) magnitudeSum[j];
        if (! skirt)
            return k;
    }
    return -1;
}

void ShifterVoice::joinLowSkirt (int end)
{
    // Below the lowest partial the bins hold its skirt and its mirror
    // image's, which beat with its phase: their peaks come and go, and each
    // ran on at a frequency of its own (a sine on bin 31 at 44.1 kHz and
    // +3 st left a line 610 Hz under it at -76 dBFS). The regions whose
    // peak the partial's skirt accounts for follow the partial instead.
    // Above the lowest bins, which the analysis keeps clear of the image.
    const int q = lowestPartial (end);
    skirtPartial = q > lowestBins && q < modelledSkirt ? q : 0;
    if (q <= lowestBins)
        return;
    const double f = partialPosition[q];
    const double level = magnitudeSum[q];
    for (int k = 0; k < q && binPeak[k] != q;)
    {
        const int p = binPeak[k];
        int end = k;
        while (end < q && binPeak[end] == p)
            ++end;
        if ((double) magnitudeSum[p] <= explainedShare * skirtShare (q, f, p) * level)
        {
            std::fill (binPeak + k, binPeak + end, q);
            std::fill (phaseMode + k, phaseMode + end, (std::uint8_t) lockToPeak);
            partialPosition[p] = -1.0f;
        }
        k = end;
    }
}

void ShifterVoice::findLowestPartial()
{
    // Below ratio 1 the peaks are found on the plain magnitudes and no bin's
    // steadiness is measured, but the lowest partial's mirror image is taken
    // out all the same (see removeLowMirror): its position is that of the
    // lowest peak above DC, where the peak has settled and its neighbours
    // above DC measure its frequency within half a bin (noise's measure
    // their own). Every other low bin holds none.
    const int bins = std::min (lowMirrorPeaks + 2, geometry.activeBins);
    std::fill (partialPosition + 0, partialPosition + bins, -1.0f);
    const float halfBinTurn = 0.5f * turnPerBin (advanceSpan, analysisFraming, frameSize());
    const float tolerance = std::tan (std::min (halfBinTurn, 0.49f * piFloat));
    const SplitSpectrum<const float> sum (summedAdvance, halfSize);
    int q = 1;
    while (q + 1 < bins && binPeak[q] != q)
        ++q;
    const bool agreed = advancesAgree (sum, q, q + 1, tolerance) && (q == 1 || advancesAgree (sum, q, q - 1, tolerance));
    if (q + 1 >= bins || phaseMode[q] != advancePhase || binAge[q] < settledAge || ! agreed)
        return;
    const double at = measuredBin (q);
    if (std::abs (at - (double) q) <= peakReach)
        partialPosition[q] = (float) at;
}

double ShifterVoice::measuredBin (int bin) const
{
    // A bin's measured frequency, in bins: the turn of its summed advance,
    // the one nearest to the bin's own.
    const double frameHop = advanceSpan / (double) analysisFraming;
    const double turn = std::atan2 ((double) summedAdvance[bin + halfSize], (double) summedAdvance[bin]);
    const double binRate = twoPi / (double) frameSize();
    return rateNearBin (turn, binRate * (double) bin, frameHop) / binRate;
}

double ShifterVoice::sharedPosition (int peak) const
{
    // The position a steady peak's shares are told from: the running one
    // where it has one (see findSteadyPartials), else as measured; -1 where
    // the peak holds no steady partial.
    const double at = partialPosition[peak];
    return at >= 0.0 && sharePosition[peak] >= 0.0f ? (double) sharePosition[peak] : at;
}

bool ShifterVoice::inNeighbourPartial (int bin, float spacing) const
{
    // Another steady peak within two bins whose partial's main lobe reaches
    // the bin, where the steady partials around account for what the bin
    // holds: the bin's share of that partial is turned with it
    // (addNeighbourShares). A bin holding more holds a partial of its own.
    const int peak = binPeak[bin];
    const int from = std::max (bin - 2, 0), to = std::min (bin + 2, geometry.activeBins - 1);
    const SplitSpectrum<const float> sum (summedAdvance, halfSize);
    double accounted = 0.0;
    bool neighbour = false;
    for (int q = from; q <= to; ++q)
    {
        const double at = partialPosition[q];
        const double offset = (double) bin - at;
        if (at < 0.0 || std::abs (offset) >= mainLobe)
            continue;
        accounted += magnitudeSum[q] * std::abs (windowShare ((double) q - at, offset));
        if (q != peak && ! advancesAgree (sum, q, peak, spacing))
            neighbour = true;
    }
    return neighbour && magnitudeSum[bin] <= explainedShare * accounted;
}

void ShifterVoice::unlockOtherPartials()
{
    // A locked bin sounds at its peak's running frequency plus its own analysed
    // offset from the peak: r f_peak + (f_bin - f_peak), which is r f_bin only
    // where the bin carries the peak's own partial (or at ratio 1). A bin whose
    // measured frequency lies more than half a bin from its peak's holds
    // another partial (close chords put two within a few bins): it leaves the
    // lock (and follows that partial, 2). The measure is shared by the channels: the
    // channels' advances summed by magnitude (sumAdvances). Bins or peaks that
    // restart keep the lock, which starts them coherently, and so do the bins
    // of a peak whose onset is still in its frames (within onsetReach
    // analyses): a short sound's spectrum spreads over bins that each measure
    // nearly their own frequency, and only their analysed offsets from the
    // peak keep it where it is in time. Run on alone, they left its decay
    // spread towards the end of each frame (20 ms tone bursts came up to 4 ms
    // late). The peak's onset counts, not the bin's, as the weak bins between
    // steady partials jump by that much now and then; a plain transient
    // does not, as the peaks of a close chord restart with its beat. Above ratio 1 so
    // does a bin in the main lobe of a neighbouring steady peak's partial,
    // whose share is moved to that partial instead (addNeighbourShares): freed,
    // it would run on the two partials' beating mix. Half a bin turns by pi times
    // the span the advances cover over N, in frame samples: a span taken as
    // it comes, negative where frames of a falling framing are centred on
    // earlier input (a fast glide far below 1), gave a negative tolerance
    // that freed every bin, and the bins of one partial cancelled (8 kHz
    // gliding 1.5 -> 1/16 over 100 ms at N = 8192 dipped 7 dB).
    const double frameHop = std::abs (advanceSpan) / (double) analysisFraming;
    const float halfBinTurn = (float) (piDouble * frameHop / (double) frameSize());
    const float tolerance = std::tan (std::min (halfBinTurn, 0.49f * piFloat));
    const auto restartBits = (std::uint8_t) (restartedNow | restartPending);

    const SplitSpectrum<const float> sum (summedAdvance, halfSize);
    const int grouped = groupedBins();
    const bool sharesMoved = movesShares();
    const float spacing = sharesMoved ? spacingTolerance() : 0.0f;

    // 1. Locked bins whose advance turns from their peak's by more than the
    // tolerance advance alone; four bins at a time, peaks' values gathered.
    // Where shares move, a bin that holds a steady partial of its own (settled,
    // its frequency not wandering) leaves even a peak that restarts or has
    // just had its onset: between the two partials of a close chord a bin
    // restarts with their beat, and now and then outgrows both for one
    // analysis; the partials locked to it took its analysed phase and
    // cancelled in the frames (the two lower notes of D3-F#3-A3 at +12 st
    // vanished for 50 ms).
    const __m128 limit = _mm_set1_ps (tolerance);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 steadyLimit = _mm_set1_ps (sharesMoved ? steadyPeakWander * turnPerBin (advanceSpan, analysisFraming, frameSize()) : -1.0f);
    const int active = geometry.activeBins;
    int firstFreed = active, endFreed = 0;
    // (the arrays held in locals: the byte stores could otherwise change them)
    const std::int32_t* const peaks = binPeak;
    const std::uint8_t* const restarts = binRestart;
    const std::uint8_t* const onsets = onsetAge;
    const std::uint8_t* const ages = binAge;
    const float* const wander = frequencyWander;
    std::uint8_t* const modeOf = phaseMode;
    for (int k = 0; k < grouped; k += 4)
    {
        const int* p = peaks + k;
        const std::uint8_t peakRestarts[4] = { restarts[p[0]], restarts[p[1]], restarts[p[2]], restarts[p[3]] };
        const __m128 lanes = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_add_epi32 (_mm_set1_epi32 (k), _mm_setr_epi32 (0, 1, 2, 3)), _mm_set1_epi32 (active)));
        const std::uint8_t peakOnsets[4] = { onsets[p[0]], onsets[p[1]], onsets[p[2]], onsets[p[3]] };
        const __m128 young = _mm_castsi128_ps (_mm_cmplt_epi32 (widenBytes (peakOnsets), _mm_set1_epi32 (onsetReach)));
        const __m128 settled = _mm_castsi128_ps (_mm_cmpgt_epi32 (widenBytes (ages + k), _mm_set1_epi32 (settledAge - 1)));
        const __m128 steadyOwn = _mm_and_ps (settled, _mm_cmple_ps (_mm_load_ps (wander + k), steadyLimit));
        const __m128 peakStarting = _mm_andnot_ps (steadyOwn, _mm_or_ps (flagMask (peakRestarts, restartBits), young));
        const __m128 restarting = _mm_or_ps (flagMask (restarts + k, restartBits), peakStarting);
        const __m128 candidate = _mm_andnot_ps (restarting, _mm_and_ps (lanes, laneEquals (modeOf + k, lockToPeak)));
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
        bool freedAny = false;
        for (int lane = 0; lane < 4; ++lane)
            if ((unlock & (1 << lane)) != 0 && ! (sharesMoved && inNeighbourPartial (k + lane, spacing)))
            {
                modeOf[k + lane] = advancePhase;
                freedAny = true;
            }
        if (! freedAny)
            continue;
        firstFreed = std::min (firstFreed, k);
        endFreed = k + 4;
    }

    // 2. The bins so freed carry the other partial together: run on one by
    // one, they would each keep whatever phase they had and no longer add up
    // to that partial's shape (at +12 st the lowest note of a close low chord
    // came out 15 dB down and 10 cents flat). Each run of freed bins is
    // locked to its strongest bin, where the bins' measured frequencies agree
    // with that one's (as in 2); the strongest runs on as a peak of its own.
    // Only the groups step 1 freed bins in hold any.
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
        if (sharesMoved)
            partialPosition[strongest] = (float) steadyPartialAt (strongest, steadyPeakWander * turnPerBin (advanceSpan, analysisFraming, frameSize()));
        for (int j = k; j < end; ++j)
            if (j != strongest && advancesAgree (sum, j, strongest, tolerance))
            {
                binPeak[j] = strongest;
                phaseMode[j] = lockToPeak;
            }
        k = end;
    }
}

void ShifterVoice::synthesise (int ch)
{
    // 1. Running phases, whole groups of four (lanes past activeBins are
    // silenced below): turned by the measured advance, or, where the bin's region
    // restarted at any analysis since the last synthesis, started again from the
    // newest analysed phasor (equal to the advance when the restart is that recent).
    // Back to length 1 at every synthesis: the analysed phasors are unit only
    // within the reciprocal estimate, and a running product of them drifts.
    const int bins = groupedBins();
    coherenceGain.keepRunning (outputPhasor[ch]);
    const phasorKernels::Phasors phasors { halfSize, phaseAdvance[ch], lastPhasor[ch], outputPhasor[ch], phaseMode, restartPhase, lockToPeak, binPeak, peakTurn };
    phasorKernels::advanceRunning (phasorKernel, phasors, 0, bins);

    if (bridge.continuesPhases())
        continuePhases (ch);
    else if (readAtRatioOne())
        realignPeaks (ch);

    // 2. Every bin that is not a peak follows its peak: the bin keeps its
    // analysed offset from the peak, out_k = out_p * an_k * conj (an_p).
    // Peaks are never locked themselves, so every out_p read is final.
    phasorKernels::lockToPeaks (phasorKernel, phasors, 0, bins);
    coherenceGain.measure (outputPhasor[ch], phaseAdvance[ch], magnitude[ch], geometry.activeBins, ch == 0);

    // 3. The two band spectra (see splitPartials), each bin with what its
    // frames lose by their phases made up.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float* source = shaped ? shapedMagnitude[ch] : magnitude[ch];
    const float* binGains = coherenceGain.binGains();
    const SplitSpectrum<float> low (lowBand[ch], halfSize);
    const SplitSpectrum<float> high (highBand[ch], halfSize);
    const float* mask = geometry.ratio != 1.0f ? partialBandMask : frameBandMask;
    const phasorKernels::Bands bands { halfSize, outputPhasor[ch], source, binGains, mask, outputGain, lowBand[ch], highBand[ch] };
    phasorKernels::fillBands (phasorKernel, bands, 0, bins);

    if (movesShares())
        addNeighbourShares (ch);
    keepDcBinReal (ch);
    restoreLowMirror (ch);
    modelLowSkirt (ch);

    const int silentFrom = std::max (geometry.activeBins, 0);
    std::fill (low.re + silentFrom, low.re + halfSize, 0.0f);
    std::fill (low.im + silentFrom, low.im + halfSize, 0.0f);
    std::fill (high.re + silentFrom, high.re + halfSize, 0.0f);
    std::fill (high.im + silentFrom, high.im + halfSize, 0.0f);

    transform.inverse (lowBand[ch]);
    transform.inverse (highBand[ch]);
}

bool ShifterVoice::movesShares() const
{
    // Above ratio 1, unless a jump's cross-fade runs: its new frames start
    // from phases continued from the old output, which do not yet hold
    // their partials' turns (a 1 kHz tone jumping from ratio 12 to 1.06 dipped
    // 3.8 dB instead of 1.3 while the shares moved with them).
    return geometry.ratio > 1.0f && ! bridge.fading();
}

void ShifterVoice::findNeighbourShares()
{
    // A bin in the main lobe of a neighbouring peak's partial holds a share of
    // that partial too, and sounds it at the phase of the partial it follows
    // (its peak's, or its own): at a ratio other than 1 that share then comes
    // out off its partial's pitch, beating with it (the middle note of a close
    // low chord swung by up to 5 dB at +3 st). The share is estimated from the
    // neighbour peak's analysed value and the sine window's response at the
    // bin (bins alternate in sign, their phases being taken less pi k). Which
    // bins hold such a share, and the window's part of it, the channels share.
    static_assert (2.0 * mainLobe <= (double) sharesPerPartial);
    const int active = geometry.activeBins;
    const SplitSpectrum<const float> sum (summedAdvance, halfSize);
    const float spacing = spacingTolerance();
    int count = 0;
    const auto addShares = [&] (int q) // [audio]
    {
        const double at = sharedPosition (q);
        for (int j = std::max (q - 2, 1); j <= std::min (q + 2, active - 1); ++j)
        {
            const int follows = phaseMode[j] == lockToPeak ? binPeak[j] : j;
            const double offset = (double) j - at;
            if (follows == q || std::abs (offset) >= mainLobe || advancesAgree (sum, q, follows, spacing))
                continue;
            neighbourShares[count++] = { q, j, follows, (float) windowShare ((double) q - at, offset) };
        }
    };
    // The partials four bins at a time (few bins hold one; a position that
    // is not negative counts, as one that is not a number would); the lanes
    // past activeBins are left out.
    const float* const position = partialPosition;
    for (int k = 0; k < active; k += 4)
    {
        int partials = _mm_movemask_ps (_mm_cmpnlt_ps (_mm_loadu_ps (position + k), _mm_setzero_ps()));
        if (active - k < 4)
            partials &= (1 << (active - k)) - 1;
        for (; partials != 0; partials &= partials - 1)
            addShares (k + __builtin_ctz ((unsigned) partials));
    }
    neighbourShareCount = count;
}

void ShifterVoice::addNeighbourShares (int ch)
{
    // Each share found (findNeighbourShares), never more than the bin holds,
    // is moved from the bin's turn to the peak's.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float* mag = magnitude[ch];
    const float* source = shaped ? shapedMagnitude[ch] : mag;
    const SplitSpectrum<const float> last (lastPhasor[ch], halfSize);
    const SplitSpectrum<const float> turn (peakTurn, halfSize);
    const SplitSpectrum<float> low (lowBand[ch], halfSize);
    const SplitSpectrum<float> high (highBand[ch], halfSize);
    const NeighbourShare* const shares = neighbourShares;
    for (int s = 0; s < neighbourShareCount; ++s)
    {
        const int q = shares[s].peak, j = shares[s].bin, follows = shares[s].follows;
        float share = shares[s].share;
        const float size = std::abs (share) * mag[q];
        if (size > mag[j])
            share *= mag[j] / size;

        // The share's output value, turned by the peak's turn into the
        // peak's partial's bands, less the same turned by the bin's into
        // the bin's bands (see splitPartials).
        const float amplitude = outputGain * share * mag[q] * (source[j] / (mag[j] + epsilon));
        const float xr = amplitude * last.re[q], xi = amplitude * last.im[q];
        const float peakLow = partialBandMask[q], binLow = partialBandMask[j];
        const auto add = [&] (float lowShare, float sign, int from) // [audio]
        {
            const float tr = sign * turn.re[from], ti = sign * turn.im[from];
            const float cr = xr * tr - xi * ti, ci = xr * ti + xi * tr;
            low.re[j] += lowShare * cr;
            low.im[j] += lowShare * ci;
            high.re[j] += (1.0f - lowShare) * cr;
            high.im[j] += (1.0f - lowShare) * ci;
        };
        add (peakLow, 1.0f, q);
        add (binLow, -1.0f, follows);
    }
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
    // line at 21.5 Hz, 15 dB under the shifted one). DC then holds what the
    // partial and its mirror image put there at the partial's running phase,
    // taken from its peak's output value; where that partial is not steady
    // enough to tell its position, DC stays silent.
    if (! (geometry.ratio < 1.0f || geometry.ratio > 1.0f))
        return;

    // What bin 0 holds as a peak of its own: its analysed value.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const float* mag = magnitude[ch];
    const float amplitude = outputGain * (shaped ? shapedMagnitude[ch][0] : mag[0]);
    float own = binPeak[0] == 0 ? amplitude * lastPhasor[ch][0] : 0.0f;
    float* const low = lowBand[ch];
    float* const high = highBand[ch];
    float partialLow = 0.0f, partialHigh = 0.0f;

    const LowMirror& mirror = lowMirror[ch];
    if (mirror.peak != 0)
    {
        // The analysis took the lowest partial's shares out of bin 0 with
        // its image (see removeLowMirror): they go back at its running
        // phase, and bin 0 keeps what else it holds, unless that is no more
        // than the take-out leaves.
        const int q = mirror.peak;
        const double position = mirror.position;
        partialLow = lowDcShare (q, position, low[q], low[halfSize + q]);
        partialHigh = lowDcShare (q, position, high[q], high[halfSize + q]);
        if (mag[0] <= takeOutResidue * (float) std::abs (windowShare ((double) q - position, -position)) * mag[q])
            own = 0.0f;
    }
    else
    {
        // The partial nearest bin 0: its region's peak, or, where bin 0 was
        // taken for a peak of its own, the first steady partial within
        // dcReach bins; followed only where it explains what bin 0 holds
        // (noise, or a DC of its own, holds more), in place of its analysed
        // value.
        int owner = binPeak[0];
        for (int q = 1; owner == 0 && q <= dcReach && q < geometry.activeBins; ++q)
            if (partialPosition[q] >= 0.0f)
                owner = q;
        const float share = owner != 0 && partialPosition[owner] >= 0.0f ? dcShare (owner, partialPosition[owner]) : 0.0f;
        if (share != 0.0f && mag[0] <= (float) explainedShare * sqrtTwo * std::abs (share) * mag[owner])
        {
            partialLow = share * (low[owner] + low[halfSize + owner]);
            partialHigh = share * (high[owner] + high[halfSize + owner]);
            own = 0.0f;
        }
    }

    const float lowShare = frameBandMask[0];
    low[0] = partialLow + lowShare * own;
    high[0] = partialHigh + (1.0f - lowShare) * own;
    low[halfSize] = high[halfSize] = 0.0f;
}

void ShifterVoice::restoreLowMirror (int ch)
{
    // The analysis took the lowest partial's mirror image out of the low bins
    // (removeLowMirror); the frame holds the partial as it should only with
    // the image back, turning the other way from the partial's running
    // phase: addLowMirror of O_q, the partial's output value at its peak q
    // in each band. Left out of bins whose partial it is not, or left in at
    // its analysed phase while the bins follow the partial's, the image
    // changed with every analysis, and the frames between two analyses
    // carried it differently (a sine on bin 1.17 at +12 st left a line 50 dB
    // under it at half the synthesis rate).
    const LowMirror& mirror = lowMirror[ch];
    if (mirror.peak == 0)
        return;
    const int q = mirror.peak;
    const SplitSpectrum<float> low (lowBand[ch], halfSize);
    const SplitSpectrum<float> high (highBand[ch], halfSize);
    addLowMirror (low, mirror, low.re[q], low.im[q], 1.0f);
    addLowMirror (high, mirror, high.re[q], high.im[q], 1.0f);
}

void ShifterVoice::modelLowSkirt (int ch)
{
    // The bins below the lowest partial that hold only its skirt and its
    // mirror image's (see joinLowSkirt) keep the image at its analysed
    // phase while they follow the partial's, and the frames no longer add
    // up to a real signal: lines near DC, 80 dB under the partial. Where
    // the image's share counts, such a bin takes both from the partial's
    // output value O_q in each band: O_q times the window's share at k - f,
    // and i conj (O_q) times its share at k + f (the pairs being the
    // complex values turned by pi/4), each turned by the frame's sampling,
    // pi (k -+ q) / N. Where the analysis took that partial's image out
    // (see removeLowMirror) the bins hold its skirt alone, and the image is
    // back at its running phase already (restoreLowMirror): modelled again,
    // the skirt kept lines 60 dB under a sine on bin 5.
    const int q = skirtPartial;
    if (q == 0 || q == lowMirror[ch].peak)
        return;
    const float* mag = magnitude[ch];
    const SplitSpectrum<float> low (lowBand[ch], halfSize);
    const SplitSpectrum<float> high (highBand[ch], halfSize);
    const float lr = low.re[q], li = low.im[q], hr = high.re[q], hi = high.im[q];
    // the turns of bin k = 1, pi (1 - q) / N and pi (1 + q) / N, and their step
    const double binTurn = piDouble / (double) frameSize();
    const double stepRe = std::cos (binTurn), stepIm = std::sin (binTurn);
    double skirtRe = std::cos (binTurn * (1 - q)), skirtIm = std::sin (binTurn * (1 - q));
    double imageRe = std::cos (binTurn * (1 + q)), imageIm = std::sin (binTurn * (1 + q));
    double a = 0.0, b = 0.0;
    for (int k = 1;; ++k)
    {
        const int holds = lowSkirtAt (k, mag, a, b);
        if (holds < 0)
            break;
        if (holds > 0 && binPeak[k] == q)
        {
            const auto ar = (float) (a * skirtRe), ai = (float) (a * skirtIm);
            const auto br = (float) (b * imageRe), bi = (float) (b * imageIm);
            low.re[k] = ar * lr - ai * li + br * li - bi * lr;
            low.im[k] = ar * li + ai * lr + br * lr + bi * li;
            high.re[k] = ar * hr - ai * hi + br * hi - bi * hr;
            high.im[k] = ar * hi + ai * hr + br * hr + bi * hi;
        }
        const double nextSkirtRe = skirtRe * stepRe - skirtIm * stepIm;
        skirtIm = skirtIm * stepRe + skirtRe * stepIm;
        skirtRe = nextSkirtRe;
        const double nextImageRe = imageRe * stepRe - imageIm * stepIm;
        imageIm = imageIm * stepRe + imageRe * stepIm;
        imageRe = nextImageRe;
    }
}

bool ShifterVoice::skirtHolds (int k, const float* mag, double& skirt, double& image) const
{
    // The window's shares in bin k, outside its main lobe, of the lowest
    // partial's skirt and of its mirror image's (see joinLowSkirt), and
    // whether the bin holds no more than the two.
    const int q = skirtPartial;
    const double f = partialPosition[q];
    skirt = windowShare ((double) q - f, (double) k - f);
    image = windowShare ((double) q - f, (double) k + f);
    return (double) mag[k] <= explainedShare * (std::abs (skirt) + std::abs (image)) * (double) mag[q];
}

int ShifterVoice::lowSkirtAt (int k, const float* mag, double& skirt, double& image) const
{
    // skirtHolds for a bin k below the partial's main lobe: 1 where the bin
    // holds no more than the skirt and the image, 0 where it holds more, -1
    // from where the image no longer counts (see mirrorWorthModelling).
    const bool held = skirtHolds (k, mag, skirt, image);
    if (k + 1 >= skirtPartial || std::abs (image) < mirrorWorthModelling * std::abs (skirt))
        return -1;
    return held ? 1 : 0;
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
    // steady state the rate is 1 and the frame goes out as it is. The hop
    // its phases advanced for is analysisHop / r, a fraction of a sample
    // longer than the whole hops the syntheses fall on (the rest is in
    // hopRemainder): the frame starts that fraction after the read position,
    // where its phases belong. Landing on whole positions, frames moved by up
    // to a sample against their phases in a 511/511/511/512 pattern, which
    // put lines two bins either side of high partials (-15 dBFS by a 40 kHz
    // sine at -5 st, N = 4096, 96 kHz).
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
        read = { -(double) hopRemainder, (double) analysisFraming, reach, geometry.ratio };
    else
        read = { framePhase, 1.0, reach, geometry.ratio };
    rings.addFrame (frame, read);
}
