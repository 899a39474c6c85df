// ShifterVoice, analysis: framing, magnitudes, transients, phases and the
// formant shift. Runs every analysisHop frames inside processFrame.

#include "shifter/ShifterVoice.h"
#include "shifter/PhasorKernels.h"
#include "shifter/SincTable.h"
#include "shifter/SplitSpectrum.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

using namespace voiceMath;

namespace
{
    // A bin whose summed magnitude grows by this much (24 dB) from one
    // analysis to the next holds a sound that starts there: far more than
    // the beat of steady partials moves a peak (the peaks of a close low
    // chord grow by 4 to 6 at times), far less than a burst out of silence.
    constexpr float onsetGrowth = 16.0f;
    // Analyses after an onset in which the sound may still swell (see
    // updateAges): a frame and a half, as long as a 20 ms sound that starts
    // entering a frame takes to leave it.
    constexpr int swellAnalyses = 12;
    // The share of the loudest bin's magnitude that the mean over the active
    // bins reaches in a sound spread over the whole spectrum, a click (about
    // 1), and stays far below in a tone or a chord (a few hundredths).
    constexpr float broadbandShare = 0.25f;
    // The ratio below which such a sound restarts its bins as it grows (see
    // updateAges): from 0.42 up, clicks came as near the latency left running.
    constexpr float broadbandRestartBelow = 0.4f;

    // The scale of a bin whose envelope position k * F lies beyond the spectrum.
    constexpr float outsideEnvelopeScale = 0.01f;
    // Below this share of the strongest bin's magnitude (-60 dB) a peak is
    // taken for noise, not a partial, by the formant shift.
    constexpr float partialRange = 0.001f;

    // A sinusoid halfway between two bins shows pi/4 of its on-centre
    // magnitude in each under the sine analysis window; its reciprocal.
    constexpr float scallopRecovery = 1.2732395f; // 4 / pi

    // Below this share of an analysis hop between the centres of two frames of
    // different framings, their phases tell too little of a partial's
    // frequency: the bin's centre frequency is taken instead (off by at most
    // half a bin, an eighth of a turn over a hop).
    constexpr double minimumSpanShare = 0.25;

    // Bins past the lowest partial's peak that must lie within the active
    // bins for its mirror image to be taken out (see removeLowMirror).
    constexpr int lowMirrorBins = 3;

    // Bins above the lowest partial whose share of its skirt the envelope
    // takes at its mean power (see steadySkirt): past them the skirt lies
    // 84 dB under the partial.
    constexpr int skirtBins = 64;

    // The largest of x[0 .. count - 1] (count a multiple of 4), four lanes at
    // a time; as std::max_element finds it, a NaN included: skipped, unless
    // it is the first.
    inline float largest (const float* x, int count) // [audio]
    {
        __m128 top = _mm_set1_ps (x[0]);
        for (int k = 0; k < count; k += 4)
            top = _mm_max_ps (_mm_loadu_ps (x + k), top);
        top = _mm_max_ps (_mm_shuffle_ps (top, top, _MM_SHUFFLE (1, 0, 3, 2)), top);
        top = _mm_max_ps (_mm_shuffle_ps (top, top, _MM_SHUFFLE (2, 3, 0, 1)), top);
        return _mm_cvtss_f32 (top);
    }
}

//==============================================================================
// Audio thread

int ShifterVoice::groupedBins() const
{
    // activeBins rounded up to whole groups of four, at least one group, never
    // past N/2 (which is a multiple of 32).
    const int grouped = (std::max (geometry.activeBins, 1) + 3) & ~3;
    return std::min (grouped, halfSize);
}

void ShifterVoice::analyse()
{
    frameInput();
    for (int ch = 0; ch < channelCount; ++ch)
    {
        transform.forward (analysisSpectrum[ch]);
        if (geometry.ratio != 1.0f)
            removeLowMirror (ch);
    }

    // A not-a-number factor compares equal to neither side: no formant shift.
    const bool formantsOn = targetFormant < 1.0f || targetFormant > 1.0f;

    // The formant envelope reads magnitudes across the whole spectrum, so when it
    // runs every bin is measured; growth, ages and phases stay with the active bins.
    const int bins = groupedBins();
    const float framing = geometry.framing();
    const float oldFraming = analysisFraming;
    measureMagnitudes (formantsOn ? halfSize : bins);
    if (framing != oldFraming)
        measureReframedGrowth (bins, oldFraming / framing);
    else
        measureGrowth (bins);
    peaksStale = true;
    updateAges();

    // A new framing compares frames read at different ratios, and its advances
    // are for output frames of another frequency scale than the last: they are
    // re-measured. After a jump the first new frame continues the old output's
    // phases instead.
    // Below the length floor the frames are read a synthesis hop apart, less
    // input than the analysis hop: their advances are re-measured too. Above
    // it they are read further apart than the analysis hop (see floorAdvances).
    const bool replaced = spanPlaced && (framing != synthesisFraming || placedSpan != (double) framing * (double) synthesisHop);
    const bool continuing = bridge.continuesPhases();
    const bool reframed = ! continuing && (framing != oldFraming || replaced || (geometry.floored && geometry.stretched()));
    const bool spanFollowsRatio = geometry.floored && ! geometry.stretched();
    const bool floorSpanned = ! continuing && ! reframed && spanFollowsRatio;
    advanceSpan = followingSpan = spanFollowsRatio ? geometry.frameSpan() : (double) geometry.analysisHop;
    advancesReframed = reframed;
    reframedAdvancesUsed = false;
    for (int ch = 0; ch < channelCount; ++ch)
    {
        analysePhases (ch, reframed);
        if (reframed)
            reframeAdvances (ch, oldFraming);
        else if (floorSpanned)
            floorAdvances (ch);
    }
    analysisFraming = framing;
    // Advances re-measured or continued compare with neither neighbour
    // (see measureSteadiness).
    if (reframed || continuing)
        wanderWait = 2;

    if (formantsOn)
    {
        shiftFormants();
        appliedFormantFactor = targetFormant;
    }
    else
    {
        appliedFormantFactor = 1.0f;
    }
}

void ShifterVoice::removeLowMirror (int ch)
{
    // A partial shares the bins with its mirror image at the negative
    // frequency, which turns the other way: where the two overlap, the sum's
    // phase swings about the partial's own twice per cycle, and its measured
    // frequency with it (a sine on bin 1 measured 0.92 and 1.08 bins by
    // turns), and the bins of the partial's skirt, which the image reaches as
    // much as the partial does, carry the image at the partial's turn: the
    // shifted output carried sidebands and lines at the analysis rate. The
    // lowest partial's image, the strongest, is taken out of bins 0 ..
    // lowMirrorReach (see measureLowMirror), f the steady partial's position the
    // last synthesis found at its peak q (noise, holding none, is left
    // alone). The partial's value S_q at its peak is itself cleaned first,
    // in two steps (the image is 24 dB under it at most, so the rest is
    // under -70 dB). restoreLowMirror and keepDcBinReal put the image back
    // at the partial's running phase.
    LowMirror& mirror = lowMirror[ch];
    mirror.peak = 0;
    const SplitSpectrum<float> s (analysisSpectrum[ch], halfSize);
    const auto power = [&] (int k)
    { return s.re[k] * s.re[k] + s.im[k] * s.im[k]; }; // [audio]
    int q = 1;
    while (q < lowMirrorPeaks && power (q + 1) >= power (q))
        ++q;
    const double f = partialPosition[q];
    if (geometry.activeBins <= q + lowMirrorBins || power (q) <= power (q + 1) || f < 0.0 || std::abs (f - (double) q) >= 0.5)
        return;
    // Only where no steady partial above puts more in the peak than the
    // image does: the image lies 2 f bins from the partial, and a partial j
    // bins up puts its level over (2 j)^2 in the peak, the image 1 / (4 f)^2
    // of the partial's (the window's skirt falls as the square of the
    // distance). A voice's second harmonic outdoes the image by far, and an
    // image estimated from a peak holding it, taken out, left a line
    // (voiced speech at +12 st: -86 dBFS at 1.5 times its shifted
    // fundamental).
    const int above = std::min (q + 2 * (int) std::ceil (2.0 * f), geometry.activeBins);
    for (int j = q + 1; j < above; ++j)
    {
        const double distance = (double) partialPosition[j] - f;
        if (partialPosition[j] >= 0.0f && (double) magnitudeSum[j] * 4.0 * f * f > distance * distance * (double) magnitudeSum[q])
            return;
    }

    measureLowMirror (mirror, q, f);
    float pr = s.re[q], pi = s.im[q];
    for (int pass = 0; pass < 2; ++pass)
    {
        // S_q less the image of P (see addLowMirror)
        const float nr = s.re[q] - (mirror.re[q] * pi - mirror.im[q] * pr);
        const float ni = s.im[q] - (mirror.re[q] * pr + mirror.im[q] * pi);
        pr = nr;
        pi = ni;
    }
    addLowMirror (s, mirror, pr, pi, -1.0f);
    // DC holds the partial's share and its image's: its magnitude swung with
    // the partial's phase, twice per cycle, and so did the formant envelope
    // read there (a sine on bin 1 at +12 st with the timbre side open came
    // out with a line at twice its frequency, 55 dB under it).
    s.re[0] -= lowDcShare (q, f, pr, pi);
}

ShifterVoice::Phasor ShifterVoice::mirrorTurn (int bin, int peak) const
{
    // The bins' phases are taken about sample N/2, and the window's centre
    // lies half a sample before it: a partial's image at bin k turns by
    // pi (k + q) / N from i conj (S_q) (left unturned, a sine on bin 1 at
    // +12 st kept a line at twice its frequency, 84 dB under it with the
    // timbre side open).
    const double turn = piDouble * (double) (bin + peak) / (double) frameSize();
    return { (float) std::cos (turn), (float) std::sin (turn) };
}

float ShifterVoice::lowDcShare (int peak, double position, float re, float im) const
{
    // DC holds a partial's share and its image's: twice the real part of
    // the partial's (the pairs being the complex values turned by pi/4 and
    // scaled by sqrt 2, re + im), turned by -pi q / N (see mirrorTurn).
    const Phasor turn = mirrorTurn (0, -peak);
    return (float) windowShare ((double) peak - position, -position) * ((re * turn.re - im * turn.im) + (re * turn.im + im * turn.re));
}

void ShifterVoice::measureLowMirror (LowMirror& mirror, int q, double f) const
{
    // The mirror image of a partial at f bins whose peak is bin q: bin k
    // holds turn i conj (S_q) times the window's share at k + f (the pairs
    // (H[k], H[N - k]) being the complex values turned by pi/4; turn, see
    // mirrorTurn), for bins 1 .. lowMirrorReach. The turn moves on by pi / N
    // a bin.
    mirror.peak = q;
    mirror.position = (float) f;
    mirror.bins = std::min (lowMirrorReach, geometry.activeBins - 1);
    const Phasor first = mirrorTurn (1, q), step = mirrorTurn (1, 0);
    double tr = first.re, ti = first.im;
    for (int k = 1; k <= mirror.bins; ++k)
    {
        const double share = windowShare (q - f, k + f);
        mirror.re[k] = (float) (share * tr);
        mirror.im[k] = (float) (share * ti);
        const double next = tr * step.re - ti * step.im;
        ti = ti * step.re + tr * step.im;
        tr = next;
    }
}

void ShifterVoice::addLowMirror (const SplitSpectrum<float>& s, const LowMirror& mirror, float re, float im, float scale)
{
    // scale times the image (see measureLowMirror) of a partial whose value
    // at its peak is (re, im): i conj (re + i im) = im + i re.
    const float mr = scale * im, mi = scale * re;
    float* const sr = s.re;
    float* const si = s.im;
    for (int k = 1; k <= mirror.bins; ++k)
    {
        sr[k] += mirror.re[k] * mr - mirror.im[k] * mi;
        si[k] += mirror.re[k] * mi + mirror.im[k] * mr;
    }
}

void ShifterVoice::frameInput()
{
    // b: ring position of the oldest stored sample (inputPos has already advanced).
    const int b = inputPos;
    const float* w1 = tables.analysisWindow;
    const int n = frameSize();

    if (! geometry.stretched())
    {
        // The whole ring, oldest sample first, in two contiguous runs.
        const int firstRun = n - b;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            const float* x = inputRing[ch];
            float* frame = analysisSpectrum[ch];
            for (int j = 0; j < firstRun; ++j)
                frame[j] = w1[j] * x[b + j];
            for (int j = firstRun; j < n; ++j)
                frame[j] = w1[j] * x[j - firstRun];
        }
        return;
    }

    // Below ratio 1 the ring is read stretched: position j reads the input at
    // b + start + j * rho, which lowers every frequency by rho. rho is the same
    // for the whole frame (the geometry's ratio), so a gliding ratio does not
    // bend the frame's partials into chirps. The rho N samples read are the
    // middle of the ring: the frame's centre is then N/2 old whatever rho is,
    // as at 1 and above, and the output frame, centred N/2 ahead of the read
    // position, carries it N samples late. Between samples the input is read
    // through the sinc (SincTable, built with the output rings); its outer
    // taps reach past the ring's ends only where the window is all but 0.
    // Its 32 taps keep the read's images 80 dB down: an eight-tap kernel let
    // them back into the band as lines (a 3.7 kHz sine at -5 st and 44.1 kHz
    // left one at 13.8 kHz, 44 dB under it).
    const float rho = geometry.ratio;
    const float start = 0.5f * ((float) n - rho * (float) n);
    // (the channels' rings, read with the same taps)
    static_assert (maxChannels <= SincTable::maxRings, "every channel's ring is read in one pass");
    const float* rings[maxChannels] = {};
    float* frames[maxChannels] = {};
    for (int ch = 0; ch < channelCount; ++ch)
    {
        rings[ch] = inputRing[ch];
        frames[ch] = analysisSpectrum[ch];
    }
    SincTable::shared().readStretched (rings, channelCount, inputMask, b, start, rho, w1, n, frames);
}

void ShifterVoice::measureMagnitudes (int numBins)
{
    float* const sum = newMagnitudeSum;
    std::fill (sum, sum + halfSize, 0.0f);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const SplitSpectrum<const float> spectrum (analysisSpectrum[ch], halfSize);
        phasorKernels::measureMagnitudes (phasorKernel, { spectrum.re, spectrum.im, magnitude[ch], sum }, 0, numBins);
    }
}

void ShifterVoice::measureGrowth (int numBins)
{
    // magnitudeSum takes this analysis's sums, and growth the factor each
    // bin grew by since the last analysis.
    const __m128 eps = _mm_set1_ps (epsilon);
    for (int k = 0; k < numBins; k += 4)
    {
        const __m128 previous = _mm_load_ps (magnitudeSum + k);
        const __m128 current = _mm_load_ps (newMagnitudeSum + k);
        _mm_store_ps (magnitudeSum + k, current);
        const __m128 y = refinedReciprocal (_mm_add_ps (previous, eps));
        _mm_store_ps (growth + k, _mm_mul_ps (current, y));
    }
}

void ShifterVoice::measureReframedGrowth (int numBins, float mapping)
{
    // After a change of framing a partial of bin k sat between the two bins
    // around k * mapping in the last analysis: growth is measured against the
    // larger of them, or a partial moving across the bins would count as a
    // transient in every bin it reaches. The sums are replaced in place, in the
    // order that reads every previous sum before it is overwritten.
    //
    // The partial also moves within its bin: one that sat halfway between two
    // bins and now sits on a bin's centre shows 4/pi (2.1 dB) more in that
    // bin under the sine window, which alone passes the 1.25 threshold and
    // would restart the bin out of phase with the frames it overlaps (a
    // 10 dB dip on a tone gliding below ratio 1). The larger neighbour is
    // taken at the size it would have on a bin's centre.
    const int last = halfSize - 1;
    const auto grownBy = [&] (int k) // [audio]
    {
        // clamped before the conversion: below ratio 1e-5 the mapping
        // reaches past any int
        const float position = std::min ((float) k * mapping, (float) last);
        const int below = (int) position;
        const int above = std::min (below + 1, last);
        const float previous = std::max (magnitudeSum[below], magnitudeSum[above]) * scallopRecovery;
        return newMagnitudeSum[k] / (previous + epsilon);
    };
    const auto replace = [&] (int k) // [audio]
    {
        growth[k] = grownBy (k);
        magnitudeSum[k] = newMagnitudeSum[k];
    };
    if (mapping >= 1.0f)
        for (int k = 0; k < numBins; ++k)
            replace (k);
    else
        for (int k = numBins - 1; k >= 0; --k)
            replace (k);
}

bool ShifterVoice::broadband (int bins) const
{
    // Whether the last analysis spread about evenly over the active bins.
    float total = 0.0f, loudest = 0.0f;
    for (int k = 0; k < bins; ++k)
    {
        total += magnitudeSum[k];
        loudest = std::max (loudest, magnitudeSum[k]);
    }
    return loudest > 0.0f && total >= broadbandShare * loudest * (float) bins;
}

void ShifterVoice::updateAges()
{
    // A bin restarts from its analysed phase when its summed magnitude grew by
    // more than its threshold. The 8-bit age stays at 255 once there: a bin
    // that old is as settled as any (see ShifterVoice::steadyPartialAt).
    // The onset age counts the same way from the last growth by onsetGrowth.
    // Away from ratio 1, within swellAnalyses after an onset, a bin's
    // further growth does not restart it: there a running phase turns r
    // times as fast as the analysed one, so a bin restarted while it already
    // sounds meets the frames before it out of phase. As a sound swelled,
    // every analysis restarted it and its rise cancelled, which left the
    // sound late (Hann-gated tone bursts of 40 to 160 ms came 1 to 3 ms late
    // at N = 2048 and up to 11 ms at N = 8192, 48 kHz). The onset itself,
    // out of near silence, has nothing to cancel; and a steady sound's
    // transients (the beat of a close chord, noise) restart its bins as
    // before, which keeps their phases from drifting. The lowest bins, where
    // the lowest partial's peak and mirror image are looked for (see
    // findLowestPartial), restart as before too: left running while a low
    // sine swelled in, its peak met the image put back at its running phase
    // askew, and lines near DC stayed (up to -62 dBFS at +12 st).
    // Far below ratio 1 a click is the exception: spread evenly over the
    // spectrum, it swells and fades again only as it crosses the frame, and
    // its bins left running lagged behind it (clicks at ratio 0.25 came 0.8
    // to 1.3 ms late, 0.2 to 0.9 ms restarted). Below broadbandRestartBelow,
    // where the bins' mean magnitude reaches a broadbandShare of the
    // loudest, every growth restarts its bin as before.
    // (held in locals: the byte stores could otherwise change what is read)
    const int bins = geometry.activeBins;
    const float* const grown = growth;
    const float* const threshold = tables.transientThreshold;
    const bool click = geometry.ratio < broadbandRestartBelow && broadband (bins);
    const bool shifting = (geometry.ratio < 1.0f || geometry.ratio > 1.0f) && ! click;
    std::uint8_t* const age = binAge;
    std::uint8_t* const restart = binRestart;
    std::uint8_t* const onset = onsetAge;
    for (int k = 0; k < bins; ++k)
    {
        onset[k] = grown[k] > onsetGrowth ? 0 : (std::uint8_t) (onset[k] + (onset[k] < 255 ? 1 : 0));
        if (grown[k] > threshold[k])
        {
            if (! shifting || k < lowMirrorPeaks || onset[k] == 0 || onset[k] >= swellAnalyses)
                restart[k] = restartedNow | restartPending;
            else
                restart[k] = (std::uint8_t) (restart[k] & restartPending);
            age[k] = 0;
        }
        else
        {
            age[k] = (std::uint8_t) (age[k] + (age[k] < 255 ? 1 : 0));
            restart[k] = (std::uint8_t) (restart[k] & restartPending);
        }
    }
}

void ShifterVoice::analysePhases (int ch, bool reframed)
{
    // The last phasors are kept for reframeAdvances.
    const int n = frameSize();
    if (reframed)
        std::copy (lastPhasor[ch], lastPhasor[ch] + n, previousPhasor[ch]);

    const SplitSpectrum<float> advance (phaseAdvance[ch], halfSize);
    const SplitSpectrum<float> last (lastPhasor[ch], halfSize);

    // The 12-bit reciprocal estimate, not refined: the phasors are unit length
    // within about 3.7e-4. Phases travel only by complex multiplication.
    const phasorKernels::Analysis analysis { halfSize, analysisSpectrum[ch], magnitude[ch], binRestart, restartedNow, phaseAdvance[ch], lastPhasor[ch] };
    phasorKernels::analysePhasors (phasorKernel, analysis, 0, groupedBins());

    // Silent bins restart from the unit phasor whenever they become active.
    const int silentFrom = std::clamp (geometry.activeBins, 0, halfSize);
    std::fill (advance.re + silentFrom, advance.re + halfSize, 1.0f);
    std::fill (advance.im + silentFrom, advance.im + halfSize, 0.0f);
    std::fill (last.re + silentFrom, last.re + halfSize, 1.0f);
    std::fill (last.im + silentFrom, last.im + halfSize, 0.0f);
    std::fill (binAge + silentFrom, binAge + halfSize, std::uint8_t { 0 });
    std::fill (onsetAge + silentFrom, onsetAge + halfSize, std::uint8_t { 0 });
    std::fill (binRestart + silentFrom, binRestart + halfSize, (std::uint8_t) (restartedNow | restartPending));
}

void ShifterVoice::reframeAdvances (int ch, float oldFraming)
{
    // A sinusoid of f radians per input sample has, in bin k of a frame read at
    // framing rho, the phase it reaches at the frame's centre (input b + N/2
    // whatever the framing) less pi k; it sits near bin k rho_old / rho in the
    // last frame. The two frames' centres are analysisSpan input samples
    // apart, which gives f (nearest to the bin centre's, the phase known only
    // modulo 2 pi). The advance is then the turn of f over advanceSpan, the
    // input between the centres of the last synthesised frame and the next:
    // where the next frame was placed a synthesis hop on, placedSpan between
    // their read starts plus (rho - rho_synthesised) N/2, so the two meet in
    // phase wherever they overlap; where it was placed one analysis hop of
    // reading on (1 and above, same framing), that hop.
    //
    // That span joins the next frame to the last one only. Above ratio 1 a
    // second synthesis may come before the next analysis, its frame read the
    // plain span (followingSpan) after the first: it takes followingAdvance,
    // the same frequencies' turn over that span. With the
    // first's advance again, a 300 Hz tone gliding 0.94 -> 6 over 200 ms at
    // N = 4096 cancelled (-12 dB).
    const double framing = (double) geometry.framing();
    const double span = (double) analysisSpan;
    const double hop = (double) geometry.analysisHop;
    advanceSpan = spanPlaced ? placedSpan + (framing - (double) synthesisFraming) * (double) halfSize
                             : hop;
    const bool measurable = std::abs (span) >= hop * minimumSpanShare;
    const double binRate = twoPi / ((double) frameSize() * framing);
    const double mapping = (double) oldFraming / framing;

    const SplitSpectrum<const float> now (lastPhasor[ch], halfSize);
    const SplitSpectrum<const float> before (previousPhasor[ch], halfSize);
    const SplitSpectrum<float> advance (phaseAdvance[ch], halfSize);
    const SplitSpectrum<float> following (followingAdvance[ch], halfSize);
    std::copy (phaseAdvance[ch], phaseAdvance[ch] + frameSize(), followingAdvance[ch]);
    // Peaks, and bins that hold another partial than their peak's, run on by
    // their own advance: every bin is re-measured.
    for (int k = 0; k < geometry.activeBins; ++k)
    {
        if ((binRestart[k] & restartedNow) != 0)
            continue;

        const int old = (int) std::lround (std::min ((double) k * mapping, (double) (halfSize - 1)));
        double rate = binRate * (double) k;
        if (measurable)
        {
            // new phasor times the conjugate of the old one, plus pi (k - old)
            const double turnRe = (double) now.re[k] * before.re[old] + (double) now.im[k] * before.im[old];
            const double turnIm = (double) now.im[k] * before.re[old] - (double) now.re[k] * before.im[old];
            const double turn = std::atan2 (turnIm, turnRe) + piDouble * (double) (k - old);
            rate = rateNearBin (turn, rate, span);
        }
        const double turned = wrapped (rate * advanceSpan);
        advance.re[k] = (float) std::cos (turned);
        advance.im[k] = (float) std::sin (turned);
        const double plainTurn = wrapped (rate * followingSpan);
        following.re[k] = (float) std::cos (plainTurn);
        following.im[k] = (float) std::sin (plainTurn);
    }
}

void ShifterVoice::floorAdvances (int ch)
{
    // Above the length floor consecutive frames are read the frame samples of
    // a whole hop apart (FrameGeometry::frameSpan), more than the analysis hop
    // the advances were measured over. Each advance becomes the turn its
    // partial (the frequency nearest the bin's centre that gives the measured
    // turn) makes over that span, so the frames meet in phase; restarted bins
    // keep their analysed phasor. Without it a tone at ratio 12, N = 2048,
    // came out 32 dB down.
    const double binRate = twoPi / (double) frameSize();
    const double hop = (double) geometry.analysisHop;
    const SplitSpectrum<float> advance (phaseAdvance[ch], halfSize);
    for (int k = 0; k < geometry.activeBins; ++k)
    {
        if ((binRestart[k] & restartedNow) != 0)
            continue;
        const double turn = std::atan2 ((double) advance.im[k], (double) advance.re[k]);
        const double spanned = wrapped (rateNearBin (turn, binRate * (double) k, hop) * advanceSpan);
        advance.re[k] = (float) std::cos (spanned);
        advance.im[k] = (float) std::sin (spanned);
    }
}

void ShifterVoice::refreshForSynthesis()
{
    // The framing is the last analysis's: a synthesis of a new framing
    // always falls on an analysis (see synthesiseFrame). Ages, restarts and
    // advances stay the last analysis's.
    const bool formantsOn = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    const int bins = groupedBins();
    std::copy (magnitudeSum + 0, magnitudeSum + halfSize, heldMagnitudeSum + 0);
    frameInput();
    for (int ch = 0; ch < channelCount; ++ch)
    {
        transform.forward (analysisSpectrum[ch]);
        if (geometry.ratio != 1.0f)
            removeLowMirror (ch);
    }
    measureMagnitudes (formantsOn ? halfSize : bins);
    std::copy (newMagnitudeSum + 0, newMagnitudeSum + bins, magnitudeSum + 0);
    peaksStale = true;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        std::copy (lastPhasor[ch], lastPhasor[ch] + frameSize(), previousPhasor[ch]);
        const SplitSpectrum<const float> spectrum (analysisSpectrum[ch], halfSize);
        const SplitSpectrum<float> last (lastPhasor[ch], halfSize);
        const float* mag = magnitude[ch];
        for (int k = 0; k < bins; k += 4)
        {
            const __m128 y = _mm_rcp_ps (_mm_load_ps (mag + k));
            _mm_store_ps (last.re + k, _mm_mul_ps (_mm_load_ps (spectrum.re + k), y));
            _mm_store_ps (last.im + k, _mm_mul_ps (_mm_load_ps (spectrum.im + k), y));
        }
    }

    // The formant shift reads its gains from the last analysis's envelope,
    // which moves little within a hop (smoothed afresh, a voice at ratio 0.75
    // with the timbre side open cost about a tenth more).
    if (formantsOn)
    {
        shapedFormant = targetFormant;
        for (int ch = 0; ch < channelCount; ++ch)
            shapeRegions (ch, bins);
    }
}

void ShifterVoice::restoreAnalysis()
{
    std::copy (heldMagnitudeSum + 0, heldMagnitudeSum + halfSize, magnitudeSum + 0);
    for (int ch = 0; ch < channelCount; ++ch)
        std::copy (previousPhasor[ch], previousPhasor[ch] + frameSize(), lastPhasor[ch]);
    peaksStale = true;
}

void ShifterVoice::shiftFormants()
{
    // Envelope: each channel's magnitudes smoothed along the frequency axis by
    // four one-pole passes, backward and forward twice.
    float* envelopes[maxChannels] = { envelope[0], envelope[1] };
    const float* magnitudes[maxChannels] = { magnitude[0], magnitude[1] };
    for (int ch = 0; ch < channelCount; ++ch)
        magnitudes[ch] = steadySkirt (ch);
    smoother.smooth (magnitudes, envelopes, channelCount);

    shapedFormant = targetFormant;
    for (int ch = 0; ch < channelCount; ++ch)
        shapeRegions (ch, groupedBins());
}

const float* ShifterVoice::steadySkirt (int ch)
{
    // Around the lowest partial (see joinLowSkirt) the bins hold its skirt
    // and its mirror image's, which beat: where the envelope is read there,
    // at F times the partial's frequency, it wavered with them, and the
    // partial's gain by a few per cent (lines 24 Hz either side of a
    // 1.4 kHz sine at -12 st and 48 kHz, 40 dB under it; 50 Hz above a
    // 1 kHz sine at +3 st, 80 dB under it). The envelope takes such bins,
    // below the partial and up from it to the first that holds more (within
    // skirtBins), at the two's mean power instead. The shaped magnitudes,
    // made from the envelope afterwards, hold them meanwhile.
    const float* mag = magnitude[ch];
    const int q = skirtPartial;
    if (q == 0)
        return mag;
    float* steady = shapedMagnitude[ch];
    std::copy (mag, mag + halfSize, steady);
    double a = 0.0, b = 0.0;
    for (int k = 1;; ++k)
    {
        const int holds = lowSkirtAt (k, mag, a, b);
        if (holds < 0)
            break;
        if (holds > 0)
            steady[k] = (float) (std::sqrt (a * a + b * b) * (double) mag[q]);
    }
    const int end = std::min (q + skirtBins, halfSize);
    for (int k = q + 2; k < end && skirtHolds (k, mag, a, b); ++k)
        steady[k] = (float) (std::sqrt (a * a + b * b) * (double) mag[q]);
    return steady;
}

void ShifterVoice::shapeMissingBins()
{
    // A synthesis after the geometry has grown the active bins since the
    // shape was made (a falling ratio between two analyses) shapes them all,
    // from the same magnitudes and envelope at the same factor, so they hold
    // what shaping every bin at the analysis would have given.
    const bool shaped = appliedFormantFactor < 1.0f || appliedFormantFactor > 1.0f;
    if (! shaped || groupedBins() <= shapedBins)
        return;
    for (int ch = 0; ch < channelCount; ++ch)
        shapeRegions (ch, halfSize);
}

void ShifterVoice::shapeRegions (int ch, int needed)
{
    // Each partial keeps its fine structure (magnitude over envelope) under
    // the envelope found at F times its frequency; beyond the envelope's last
    // pair (or for a non-finite position) the scale instead of the envelope.
    //
    // A partial's skirt moves with it and takes its gain. Bin by bin, the
    // skirt's own gains would whiten it: where k * F meets a strong partial's
    // envelope, the skirt bins k, far below their partial, would rise by the
    // envelope's whole range (a sine shifted up an octave with the timbre side
    // open came out with a line at its own frequency, 40 dB below it). So the
    // magnitudes are cut into the regions of their peaks (the bins between two
    // peaks split at the lowest), and every bin of a region takes its peak's
    // gain, read at the partial's frequency (the vertex of the parabola through
    // the peak and its neighbours): a partial between two bins, whose top bin
    // changes from frame to frame, keeps one gain. A region whose peak lies
    // more than partialRange below the strongest bin, or under the envelope's
    // floor, holds no partial worth moving (a far skirt, rounding or
    // interpolation noise): it is never raised.
    //
    // The envelope and the strongest bin take in the whole spectrum, but
    // only the bins a synthesis reads (the active ones, below Nyquist once
    // shifted) are shaped: the regions stop once they cover `needed` bins.
    const float* mag = magnitude[ch];
    const float* env = envelope[ch];
    float* shaped = shapedMagnitude[ch];
    const int bins = halfSize;
    const float edge = (float) (bins - 1);
    const float strongest = largest (mag, bins);
    const float weakestPartial = std::max (strongest * partialRange, EnvelopeSmoother::floor);

    const auto envelopeAt = [env, bins] (float position) // [audio] 0 .. N/2 - 1
    {
        const int i = std::min ((int) position, bins - 2);
        return env[i] + (env[i + 1] - env[i]) * (position - (float) i);
    };
    const auto peakGain = [&] (int k) // [audio]
    {
        float centre = (float) k;
        if (k > 0 && k < bins - 1)
        {
            const float below = mag[k - 1], above = mag[k + 1];
            const float curvature = below - 2.0f * mag[k] + above;
            if (curvature < 0.0f)
                centre += std::clamp (0.5f * (below - above) / curvature, -0.5f, 0.5f);
        }
        const float moved = centre * shapedFormant;
        const float target = moved >= 0.0f && moved < edge ? envelopeAt (moved) : outsideEnvelopeScale;
        const float gain = target / envelopeAt (centre);
        return mag[k] < weakestPartial ? std::min (gain, 1.0f) : gain;
    };
    // (a peak's gain serves both of its regions' calls)
    int gainPeak = -1;
    float gain = 1.0f;
    forEachPeakRegion (
        mag, bins, [&] (int from, int to, int peak) // [audio]
        {
        if (peak != gainPeak)
        {
            gain = peakGain (peak);
            gainPeak = peak;
        }
        for (int j = from; j < to; ++j)
            shaped[j] = mag[j] * gain; },
        needed);
    shapedBins = needed;
}
