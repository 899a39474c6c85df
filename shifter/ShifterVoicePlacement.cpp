// ShifterVoice, placement: where each synthesis frame starts, how the frame
// geometry follows the ratio, and the jumps, whose first new frame continues
// the old output's phases. Runs inside processFrame at syntheses and jumps.

#include "shifter/ShifterVoice.h"
#include "shifter/SplitSpectrum.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>

using namespace voiceMath;

namespace
{
    // The most a frame's lead-in (see placeNextFrame) moves from the last
    // frame's, in shares of the frames' spacing: the hop between them stays
    // within 25 % of its steady length.
    constexpr double maxLeadInStep = 0.25;

    // The syntheses' analysis ages are looked at over this many analysis
    // hops, many times the few in which the syntheses at a ratio of small
    // whole numbers (2, 3 / 2, 4 / 3 ..) come back to the same places
    // against the analyses (the first time, soon after the ratio settles,
    // over fewer); and the frames are moved where the ages' mean is more
    // than this share of a hop (0.44 ms) from the mean the lead-in allows
    // for. Over 8 hops every time, the mean at ratios of no such numbers
    // strayed that far now and then, and the frames were moved for nothing.
    constexpr int ageHops = 32;
    constexpr int firstAgeHops = 8;
    constexpr double ageToleranceShare = 1.0 / 12.0;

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

void ShifterVoice::placeNextFrame()
{
    // The next frame's read, at every position it shares with this frame, is
    // one analysis hop (the advance its running phases take) behind this
    // one's, so the two are in phase wherever they overlap. That fixes where
    // the next frame starts: where this frame's read reaches one analysis
    // hop. What is left to choose is when it is synthesised, that is, how many
    // positions ahead of the read position it starts (its lead-in), which
    // sets the delay: a frame compressed into N / r positions, whose analysis
    // is on average (analysisHop - synthesisHop) / 2 frames old when it is
    // synthesised, comes out N late when it starts (N - N / r) / 2 less that
    // age after the read position. The lead-in is counted in positions, so it
    // means the same delay whatever ratio the positions read at (counted in
    // frame samples, a lead-in left from ratio 12 would have put the frames
    // of a quick glide to 1 beyond the ring). It moves by at most a quarter
    // of the frames' spacing per frame, so the input is read at most 25 %
    // faster or slower while the delay settles; after a jump (whose first
    // frame starts at once) it waits for the cross-fade.
    const double hopEnd = placementSpan();
    const int reach = 2 * frameSize();
    const auto ratioAt = [this] (int x) // [audio]
    { return (double) rings.ratioAt (x, geometry.ratio); };

    // This frame's start and the next frame's, in positions from the read
    // position.
    double read = framePhase;
    int x = 0;
    double thisStart = 0.0;
    if (read > 0.0)
        thisStart = -read / ratioAt (0);
    else
    {
        for (; read < 0.0 && x < reach; ++x)
            read += ratioAt (x);
        thisStart = (double) x;
    }
    for (; read < hopEnd && x < reach; ++x)
        read += ratioAt (x);
    const int nextStart = x;

    const double spacing = std::max ((double) nextStart - thisStart, 1.0);
    const double target = bridge.fading() ? thisStart : steadyLeadIn();
    const double leadIn = std::clamp (target, thisStart - spacing * maxLeadInStep, thisStart + spacing * maxLeadInStep);
    const int hop = std::clamp ((int) std::lround ((double) nextStart - leadIn), 1, std::max (nextStart, 1));

    double advanced = framePhase;
    for (int h = 0; h < hop; ++h)
        advanced += ratioAt (h);
    synthesisHop = hop;
    hopRemainder = 0.0f;
    leadInSettled = leadIn == target;
    framePhase = advanced - hopEnd;
}

double ShifterVoice::placementSpan() const
{
    // At 1 and above, the frame samples between consecutive frames' reads:
    // one analysis hop; above the length floor, where the span follows the
    // ratio (see floorAdvances), the span the newest advances were made for.
    return geometry.floored ? advanceSpan : (double) geometry.analysisHop;
}

double ShifterVoice::steadyLeadIn() const
{
    // In positions, at the geometry's ratio r (1 and above): (N - N / r) / 2
    // less the mean age of the analysis a synthesis uses. The syntheses,
    // r to an analysis hop, fall anywhere between two analyses, so the ages
    // are spread evenly over the hop's frames: (analysisHop - 1) / 2 on
    // average from ratio 8 / 7 up, and less below it, where the older ones
    // are analysed afresh (FrameGeometry::analysisAgeLimit). (Taken as
    // (analysisHop - hop) / 2, as if the syntheses fell on the analyses,
    // 400 ms bursts came 0.9 .. 2.3 ms late.) It is never negative, so frames
    // that glide across ratio 1 meet the frames below it placed as those
    // expect (at the read position): with a lead-in left there, one glide
    // (1.1 -> 0.9 over 300 ms, N = 8192) cancelled briefly.
    const double r = (double) geometry.ratio;
    const double n = (double) frameSize();
    return std::max (0.5 * (n - n / r) - geometry.meanAnalysisAge(), 0.0);
}

void ShifterVoice::measurePlacedSpan (double readStart)
{
    // The input the last frame's read has moved through (its framing times
    // its frame samples, from readStart) up to where the next frame starts:
    // the next frame starts its read there, so that much input lies between
    // the two frames' starts.
    double span = readStart;
    for (int h = 0; h < synthesisHop; ++h)
        span += (double) rings.ratioAt (h, geometry.ratio);
    placedSpan = span;
}

void ShifterVoice::updateGeometry()
{
    // A glide clears nothing: frames of a new length add to what the earlier
    // ones left, and positions are cleared as they are read. Across ratio 1
    // the frames keep reading each position at its ratio. A step waiting to
    // be bridged as a jump takes the geometry when it is.
    if (geometry.ratio == targetRatio || bridge.jumpPending())
        return;

    geometry = FrameGeometry (frameSize(), targetRatio);
    synthesisHop = geometry.synthesisHop;
    peaksStale = true;
}

void ShifterVoice::noteAnalysisAge (bool refreshed)
{
    ageSum += refreshed ? 0.0 : (double) (analysisCounter - analysisBroughtForward);
    ++agedSyntheses;
}

void ShifterVoice::alignFrames()
{
    // The lead-in allows for the mean age of the analyses the syntheses use
    // (see steadyLeadIn), which holds where the syntheses fall anywhere
    // against the analyses. At a ratio of small whole numbers p / q they
    // come back to the same p places every q analyses, and where those
    // places lie follows from where the frames and the analyses happened to
    // start: at ratio 2 the ages were about 8 and 136 samples (N = 2048), 56
    // short of the mean, and 400 ms bursts came 1.1 ms early. So where, over
    // some hops at a steady ratio above 1, the ages' mean strays from the one
    // allowed for, the frames from the next on start that much later or
    // sooner (the lead-in then brings the syntheses along); the syntheses
    // then fall about halfway between the places the analyses leave. The
    // running phases turn by their bins' centres over the frame samples
    // moved, so the moved frame meets the last one in phase within a few
    // hundredths of a turn. The analyses stay where they are against the
    // input: moved instead, they changed where the beats of a close chord
    // fell against them, which its notes' steadiness turned out to depend
    // on at +12 st.
    const int hop = geometry.analysisHop;
    const bool steady = leadInSettled && geometry.ratio > 1.0f && ! geometry.floored && geometry.analysisAgeLimit == hop - 1 && targetRatio == geometry.ratio && ! bridge.fading();
    if (! steady || geometry.ratio != ageRatio || agedSyntheses == 0)
    {
        ageRatio = steady ? geometry.ratio : 0.0f;
        ageSum = 0.0;
        agedSyntheses = agedHops = 0;
        agesLooked = false;
        frameMoveDue = 0.0;
        return;
    }
    if (frameMoveDue == 0.0)
    {
        if (++agedHops < (agesLooked ? ageHops : firstAgeHops))
            return;
        agesLooked = true;

        const double stray = geometry.meanAnalysisAge() - ageSum / (double) agedSyntheses;
        ageSum = 0.0;
        agedSyntheses = agedHops = 0;
        if (std::abs (stray) <= (double) hop * ageToleranceShare)
            return;
        frameMoveDue = std::round (stray) * (double) geometry.ratio;
    }

    // The move breaks the frames' overlap for a frame (a sine came out with
    // lines at the synthesis rate's distance, 76 dB under it): it waits for
    // an onset in the loudest bin, a sound starting, under which the break
    // goes unheard; a steady sound keeps its frames where they are. (The
    // quiet bins beside a steady sine grow sixteenfold now and then.)
    const float* const level = magnitudeSum;
    const auto loudest = std::max_element (level, level + std::max (geometry.activeBins, 1)) - level;
    if (onsetAge[loudest] != 0)
        return;

    // In frame samples; a frame never starts before the read position.
    const double moved = std::max (frameMoveDue, framePhase);
    frameMoveDue = 0.0;
    ageSum = 0.0;
    agedSyntheses = agedHops = 0;
    framePhase -= moved;
    const double turnPerBin = twoPi * moved / (double) frameSize();
    const double stepRe = std::cos (turnPerBin), stepIm = std::sin (turnPerBin);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const SplitSpectrum<float> running (outputPhasor[ch], halfSize);
        double re = 1.0, im = 0.0;
        for (int k = 0; k < geometry.activeBins; ++k)
        {
            const double rr = (double) running.re[k], ri = (double) running.im[k];
            running.re[k] = (float) (rr * re - ri * im);
            running.im[k] = (float) (rr * im + ri * re);
            const double nextRe = re * stepRe - im * stepIm;
            im = im * stepRe + re * stepIm;
            re = nextRe;
        }
    }
}

void ShifterVoice::advanceSynthesisHop()
{
    // Hops are whole frames; the fraction of the exact hop is carried to the next
    // synthesis, so on average the hop ratio is the pitch ratio itself.
    hopRemainder += geometry.exactSynthesisHop;
    synthesisHop = std::max ((int) hopRemainder, 1);
    hopRemainder -= (float) synthesisHop;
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
    const float oldFraming = geometry.framing(), newFraming = std::min (targetRatio, 1.0f);
    bridge.start (placeCrossFade(), oldFraming / newFraming, FrameGeometry (frameSize(), targetRatio).synthesisLength);
    recordOldPhases (elapsed);

    // The new frames read the input with the new ratio throughout, and set
    // every position's ratio afresh. The old output is kept up to the
    // cross-fade and cleared beyond it.
    rings.forgetRatios();
    framePhase = 0.0;
    float* const history = ratioHistory;
    std::fill (history, history + frameSize(), targetRatio);
    updateGeometry();
    advanceSynthesisHop();
    rings.fadeOut (bridge.crossFade());

    // Below ratio 1 the framing depends on the ratio: the next frame analyses
    // too, so the new frames start from an analysis framed for them.
    if (oldFraming != newFraming)
        bringAnalysisForward (geometry.analysisHop);
}

CrossFade ShifterVoice::placeCrossFade() const
{
    // Ahead of the read position the rings hold the old frames' sum, complete
    // where their window weight is full and tapering where later frames are
    // missing; it is usable while both bands keep a quarter of full weight.
    // The new frames' weight grows from 0 to about half of full halfway through
    // their length, where the old frames' (of the same length) has fallen to
    // about half: the cross-fade is centred there, or ends where the old output
    // runs out if that comes first.
    constexpr float usableWeight = 1.0f;
    const int n = frameSize();
    const int usable = rings.weightedLength (n + 1, usableWeight); // a new frame ends at most N + 1 positions on
    const int newLength = FrameGeometry (n, targetRatio).synthesisLength;

    CrossFade fade;
    fade.origin = rings.readPosition();
    fade.length = std::min (n / fadeDivisor, usable);
    fade.start = std::clamp (newLength / 2 - fade.length / 2, 0, usable - fade.length);
    return fade;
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
    // centre, and gives both to every bin of the peak's region.
    findPeakRegions();
    const double framing = (double) geometry.framing();
    const double ratio = (double) geometry.ratio;
    const double hop = advanceSpan;
    const double half = (double) halfSize;
    // The last frame's read started where the next one's (framePhase) starts
    // less the read of the hop between them, plus the analysis hop.
    const bool placed = ! spanPlaced && ! geometry.stretched();
    const double lastStart = placed ? framePhase + placementSpan() - (double) synthesisHop * ratio : 0.0;
    const double reach = lastStart + (double) (elapsed + bridge.crossFade().centre()) * ratio;
    const int bins = std::max (geometry.activeBins, 0);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const SplitSpectrum<const float> advance (phaseAdvance[ch], halfSize);
        const SplitSpectrum<const float> running (outputPhasor[ch], halfSize);
        float* phase = bridge.oldPhase (ch);
        float* rate = bridge.oldRate (ch);
        std::fill (phase + bins, phase + halfSize, 0.0f);
        std::fill (rate + bins, rate + halfSize, 0.0f);
        for (int k = 0; k < bins; ++k)
        {
            if (binPeak[k] != k)
                continue;

            // The advance is known only modulo 2 pi: taken as the nearest to the
            // bin centre's. A bin that restarted holds its analysed phasor instead
            // and is taken at its centre.
            const double centre = twoPi * k * hop / (frameSize() * framing);
            const bool restarted = (binRestart[k] & restartedNow) != 0;
            const double deviation = restarted ? 0.0 : wrapped ((double) std::atan2 (advance.im[k], advance.re[k]) - centre);
            const double inputRate = (centre + deviation) / hop;
            const double atCentre = (double) std::atan2 (running.im[k], running.re[k]) + piDouble * k;
            phase[k] = (float) wrapped (atCentre + inputRate * (reach - framing * half));
            rate[k] = (float) inputRate;
        }
        for (int k = 0; k < bins; ++k)
        {
            phase[k] = phase[binPeak[k]];
            rate[k] = rate[binPeak[k]];
        }
    }
}

double ShifterVoice::continuedSpan() const
{
    // The input (frame samples at 1 and above) a continued frame's advances
    // cover: an analysis hop of the new framing, the frames' span at 1 and
    // above.
    return geometry.stretched() ? (double) geometry.analysisHop : geometry.frameSpan();
}

void ShifterVoice::continuePhases (int ch)
{
    // The first frame after a jump, placed at the read position: every peak's
    // running phase is set so that its sinusoid meets the old output's, recorded
    // at the old framing's bin that maps to it, at the cross-fade's centre. Its
    // advance is the one that frequency makes over an analysis hop of the new
    // framing (at 1 and above, the frames' span), for the syntheses before the
    // next analysis (the last measured one may straddle two framings). The
    // other bins then follow their peaks; their own advances, which tell the
    // partials they hold, are turned over the same span, advanceSpan once
    // every channel is continued (see synthesiseFrame). Left over the old
    // geometry's span, a bin beside its peak measured another frequency than
    // the peak at the next synthesis, and counted as a partial of its own (a
    // 100 Hz tone jumping from ratio 24 to 1.12 at N = 2048 dipped 7.6 dB).
    const double framing = (double) geometry.framing();
    const double hop = continuedSpan();
    const double binRate = twoPi / ((double) frameSize() * (double) analysisFraming);
    const double half = (double) halfSize;
    const double reach = (double) bridge.crossFade().centre() * (double) geometry.ratio;
    const double mapping = (double) bridge.framingRatio();
    const float* phase = bridge.oldPhase (ch);
    const float* rate = bridge.oldRate (ch);
    const SplitSpectrum<const float> last (lastPhasor[ch], halfSize);
    const SplitSpectrum<float> running (outputPhasor[ch], halfSize);
    const SplitSpectrum<float> advance (phaseAdvance[ch], halfSize);
    const int bins = std::max (geometry.activeBins, 0);
    for (int k = 0; k < bins; ++k)
    {
        if (phaseMode[k] == lockToPeak)
        {
            if ((binRestart[k] & restartedNow) == 0)
            {
                const double measured = std::atan2 ((double) advance.im[k], (double) advance.re[k]);
                const auto turn = (float) wrapped (rateNearBin (measured, binRate * (double) k, advanceSpan) * hop);
                advance.re[k] = std::cos (turn);
                advance.im[k] = std::sin (turn);
            }
            continue;
        }

        const double mapped = std::min ((double) k * mapping, half - 1.0);
        const int old = (int) std::lround (mapped);
        const double inputRate = rate[old];
        const double start = wrapped (phase[old] - piDouble * k - inputRate * (reach - framing * half));
        // A bin that silence has collapsed to 0 at the newest analysis stays 0,
        // as it would have running on: silence in gives exact zeros out.
        const bool sounding = last.re[k] * last.re[k] + last.im[k] * last.im[k] > halfUnitLength * halfUnitLength;
        running.re[k] = sounding ? std::cos ((float) start) : 0.0f;
        running.im[k] = sounding ? std::sin ((float) start) : 0.0f;
        const float turn = (float) wrapped (inputRate * hop);
        advance.re[k] = std::cos (turn);
        advance.im[k] = std::sin (turn);
    }
}
