#include "shifter/CoherenceGain.h"
#include "shifter/CoherenceGainPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // The agreements are averaged over about the last three syntheses: a
    // longer memory would lift a tone for longer after its onset, whose
    // restarts were misses.
    constexpr float smoothing = 1.0f / 3.0f;
    // The gain fades in or out over this many syntheses.
    constexpr float fadeStep = 1.0f / 8.0f;
    // A bin whose level rises above this many times the most it held over
    // the last four syntheses has an onset (a bin of noise seldom does: its
    // level moves by less from frame to frame, which overlap by 7/8).
    constexpr float onsetRise = 2.0f;
    // After an onset the bin's gain comes back in over this many frame
    // lengths of output, counting only the syntheses whose level rose by less
    // than steadyRise since the analysis before (not while a new sound is
    // still filling the analysis window).
    constexpr float trustFrames = 2.0f;
    constexpr float steadyRise = 1.25f;
    // A rising bin's miss counts in full where its neighbouring frames agree
    // by 0.8 or less, not at all where they agree fully.
    constexpr float agreedRange = 5.0f;
    // Frames whose bins' phases miss their advances keep part of their shape
    // (restarted and locked bins keep their analysed offsets from each
    // other): measured on white and pink noise band by band at ratios 0.5 to
    // 2, the spread costs about half of what a frame that lost its shape
    // entirely would lose.
    constexpr float shapeLoss = 0.5f;
    // Bins more than 20 dB below the strongest within about this many bins
    // either side get no gain.
    constexpr int neighbourhood = 16;
    constexpr float quietestShare = 0.5f;

    // The overlap of two bands' frames (a band with itself, or the low band
    // with the high): at every position of a hop, the frames over it weigh
    // u_j = W1 Wa and v_j = W1 Wb (the overlap-add's own weights); the
    // coherent power is sum u_j times sum v_j, of which the products u_i v_l
    // of frames d = |i - l| apart make up c_d, summed over the hop. A frame
    // whose bins' phases have lost their relations spreads its power evenly
    // over the frame, at the mean of W1^2 instead of under W1: the power the
    // synthesis windows then keep, against the sum of u_j v_j, is the spread
    // share.
    void measureOverlap (int n, const float* w1, const float* wa, const float* wb, CoherenceGain::BandOverlap& band)
    {
        constexpr int frames = CoherenceGain::overlapFrames;
        const int hop = n / frames;
        double meanSquare = 0.0;
        for (int i = 0; i < n; ++i)
            meanSquare += (double) w1[i] * (double) w1[i];
        meanSquare /= (double) n;

        double sums[frames] {};
        double total = 0.0, spread = 0.0;
        for (int p = 0; p < hop; ++p)
        {
            double u[frames], v[frames];
            double sumU = 0.0, sumV = 0.0;
            for (int j = 0; j < frames; ++j)
            {
                const int i = p + j * hop;
                u[j] = (double) w1[i] * (double) wa[i];
                v[j] = (double) w1[i] * (double) wb[i];
                sumU += u[j];
                sumV += v[j];
                spread += meanSquare * (double) wa[i] * (double) wb[i];
            }
            total += sumU * sumV;
            for (int i = 0; i < frames; ++i)
                for (int l = 0; l < frames; ++l)
                    sums[std::abs (i - l)] += u[i] * v[l];
        }
        // frames further apart than the lags measured (a few hundredths of
        // the power) count as agreeing like the furthest measured
        for (int d = CoherenceGain::measuredLags + 1; d < frames; ++d)
            sums[CoherenceGain::measuredLags] += sums[d];
        for (int d = 0; d <= CoherenceGain::measuredLags; ++d)
            band.shares[d] = total > 0.0 ? (float) (sums[d] / total) : (d == 0 ? 1.0f : 0.0f);
        band.spread = sums[0] > 0.0 ? (float) std::min (spread / sums[0], 1.0) : 1.0f;
    }
}

void coherenceBeginFrameSse2 (const CoherenceGain::Passes& passes, const CoherenceGain::Begin& begin, int from, int to)
{
    coherencePasses::beginFrame<coherencePasses::QuadLanes> (passes, begin, from, to);
}

void coherenceMeasureSse2 (const CoherenceGain::Passes& passes, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to)
{
    coherencePasses::measure<coherencePasses::QuadLanes> (passes, running, advance, magnitude, firstChannel, from, to);
}

void coherenceEndFrameSse2 (const CoherenceGain::Passes& passes, const float* bandMask, int from, int to)
{
    coherencePasses::endFrame<coherencePasses::QuadLanes> (passes, bandMask, from, to);
}

//==============================================================================
// Set-up (may allocate)

CoherenceGain::CoherenceGain (int n, const float* analysisWindow, const float* highBandWindow)
    : frameSize (n),
      halfSize (n / 2),
      previous (n),
      missRe (n / 2),
      missIm (n / 2),
      weight (n / 2),
      trust (n / 2),
      analysedLevel (n / 2),
      earlierLevel (n / 2),
      lagSums (measuredLags * (n / 2)),
      lagWeights (measuredLags * (n / 2)),
      levels (historySlots * (n / 2)),
      historyRe (historySlots * (n / 2)),
      historyIm (historySlots * (n / 2)),
      madeUp (n / 2),
      blockPeak (n / 2 / neighbourhood + 1),
      gains (n / 2)
{
    measureOverlap (n, analysisWindow, analysisWindow, analysisWindow, lowOverlap);
    measureOverlap (n, analysisWindow, highBandWindow, highBandWindow, highOverlap);
    measureOverlap (n, analysisWindow, analysisWindow, highBandWindow, crossOverlap);
    std::fill (previous + 0, previous + n, 0.0f);
    reset();
    useKernel (hasAvx2() ? Kernel::avx2 : Kernel::sse2);
}

void CoherenceGain::useKernel (Kernel kernel)
{
    current = kernel == Kernel::avx2 && hasAvx2() ? Kernel::avx2 : Kernel::sse2;
}

bool CoherenceGain::hasAvx2()
{
    return __builtin_cpu_supports ("avx2") != 0;
}

void CoherenceGain::reset()
{
    measuring = false;
    share = 0.0f;
    steadySamples = 0;
    newest = 0;
    const int lagged = measuredLags * halfSize;
    std::fill (gains + 0, gains + halfSize, 1.0f);
    gainsAtOne = true;
    std::fill (madeUp + 0, madeUp + halfSize, 0.0f);
    std::fill (missRe + 0, missRe + halfSize, 0.0f);
    std::fill (missIm + 0, missIm + halfSize, 0.0f);
    std::fill (weight + 0, weight + halfSize, 0.0f);
    std::fill (trust + 0, trust + halfSize, 0.0f);
    std::fill (analysedLevel + 0, analysedLevel + halfSize, 0.0f);
    std::fill (earlierLevel + 0, earlierLevel + halfSize, 0.0f);
    std::fill (lagSums + 0, lagSums + lagged, 0.0f);
    std::fill (lagWeights + 0, lagWeights + lagged, 0.0f);
    const int kept = historySlots * halfSize;
    std::fill (levels + 0, levels + kept, 0.0f);
    std::fill (historyRe + 0, historyRe + kept, 1.0f);
    std::fill (historyIm + 0, historyIm + kept, 0.0f);
}

//==============================================================================
// Audio thread

void CoherenceGain::beginFrame (bool steady, int hop, bool analysed, const float* level, const Partials& partials, int bins)
{
    measuring = steady;
    // The gain fades in once the ratio has held still for a frame's length
    // of output, and out as soon as it moves.
    steadySamples = steady ? std::min (steadySamples + hop, frameSize) : 0;
    if (steadySamples >= frameSize)
        share = std::min (share + fadeStep, 1.0f);
    else
        share = std::max (share - fadeStep, 0.0f);
    if (! measuring && ! active())
    {
        if (! gainsAtOne)
            std::fill (gains + 0, gains + halfSize, 1.0f);
        gainsAtOne = true;
        return;
    }
    gainsAtOne = false;

    // Four bins at a time (lanes past `bins` are never applied); the
    // history's slots from the newest back.
    const int grouped = std::min ((bins + 3) & ~3, halfSize);
    int slots[historySlots];
    for (int d = 0; d < historySlots; ++d)
        slots[d] = ((newest + historySlots - d) % historySlots) * halfSize;
    // The mean level in each block of bins, for the neighbourhoods in 2:
    // four blocks side by side, each summed bin after bin.
    const int blocks = (grouped + neighbourhood - 1) / neighbourhood;
    const int wholeBlocks = grouped / neighbourhood;
    int b = 0;
    for (; b + 4 <= wholeBlocks; b += 4)
    {
        const float* x = level + b * neighbourhood;
        float sums[4] = {};
        for (int i = 0; i < neighbourhood; ++i)
            for (int s = 0; s < 4; ++s)
                sums[s] += x[s * neighbourhood + i];
        for (int s = 0; s < 4; ++s)
            blockPeak[b + s] = sums[s] / (float) neighbourhood;
    }
    for (; b < blocks; ++b)
    {
        const int end = std::min ((b + 1) * neighbourhood, grouped);
        float sum = 0.0f;
        for (int k = b * neighbourhood; k < end; ++k)
            sum += level[k];
        blockPeak[b] = sum / (float) (end - b * neighbourhood);
    }

    // 1. An onset: the bin rises well above every level it held over the
    // last frames. Its restart there is the onset's, not a loss: what was
    // measured before is dropped, the frames across the onset are not
    // compared, and the gain comes back in slowly, once the new sound has
    // filled the analysis window.
    // 2. This frame's gains: what the agreements measured up to the last
    // frame make up, as far as the bin and the gain are in. A bin far below
    // the strongest around it (between the partials of a tone: a side lobe,
    // or what the locking leaves there) keeps its level: such bins carry
    // next to nothing of a noise, but raised they would stand out of a
    // tone's spectrum as lines. A bin of a steady partial adds in phase
    // however it was turned.
    const Passes arrays = passes (slots);
    const Begin begin { level, partials, blockPeak, blocks, share, (float) hop / ((float) frameSize * trustFrames), analysed };
    if (current == Kernel::avx2)
        coherenceBeginFrameAvx2 (arrays, begin, 0, grouped);
    else
        coherenceBeginFrameSse2 (arrays, begin, 0, grouped);
}

void CoherenceGain::keepRunning (const float* running)
{
    if (measuring)
        std::memcpy (previous, running, sizeof (float) * (size_t) (2 * halfSize));
}

void CoherenceGain::measure (const float* running, const float* advance, const float* magnitude, int bins, bool firstChannel)
{
    if (! measuring)
        return;
    const int grouped = std::min ((bins + 3) & ~3, halfSize);
    const Passes arrays = passes (nullptr);
    if (current == Kernel::avx2)
        coherenceMeasureAvx2 (arrays, running, advance, magnitude, firstChannel, 0, grouped);
    else
        coherenceMeasureSse2 (arrays, running, advance, magnitude, firstChannel, 0, grouped);
}

void CoherenceGain::endFrame (const float* bandMask, int bins)
{
    // Frames d syntheses apart agree by the product of the d misses between
    // them: its real part, averaged over the last syntheses, each weighed by
    // the bin's levels in the two frames (frames lose only what they share:
    // an onset restarts its bins, out of phase with the quieter frames
    // before, which costs little). A bin without level keeps its measure.
    // A bin that rose since the analysis before may have restarted for a new
    // sound, a miss that is meant: where its frames agreed so far (a
    // partial, whose restarts are onsets) the miss counts as none; where
    // they did not (noise, whose restarts lose level) in full. From each
    // lag's smoothed agreement, the power each band keeps: the sum over d of
    // c_d times the agreement of frames d apart (at least c_0), times what a
    // frame keeps of its shape (all of it where neighbours agree, the spread
    // share where they do not); the bin's power takes its low share m in the
    // low band, 1 - m in the high band and the two bands' products, and is
    // made up by 1 / sqrt.
    if (! measuring)
        return;
    newest = (newest + 1) % historySlots;
    int slots[historySlots];
    for (int d = 0; d < historySlots; ++d)
        slots[d] = ((newest + historySlots - d) % historySlots) * halfSize;
    const int grouped = std::min ((bins + 3) & ~3, halfSize);
    const Passes arrays = passes (slots);
    if (current == Kernel::avx2)
        coherenceEndFrameAvx2 (arrays, bandMask, 0, grouped);
    else
        coherenceEndFrameSse2 (arrays, bandMask, 0, grouped);
}

CoherenceGain::Passes CoherenceGain::passes (const int* slots) const
{
    Passes p {};
    p.halfSize = halfSize;
    p.slots = slots;
    p.previous = previous;
    p.missRe = missRe;
    p.missIm = missIm;
    p.weight = weight;
    p.analysedLevel = analysedLevel;
    p.earlierLevel = earlierLevel;
    p.lagSums = lagSums;
    p.lagWeights = lagWeights;
    p.levels = levels;
    p.historyRe = historyRe;
    p.historyIm = historyIm;
    p.madeUp = madeUp;
    p.smoothing = smoothing;
    p.steadyRise = steadyRise;
    p.agreedRange = agreedRange;
    p.onsetRise = onsetRise;
    p.quietestShare = quietestShare;
    p.neighbourhood = neighbourhood;
    p.trust = trust;
    p.gains = gains;
    const BandOverlap* overlaps[Passes::bandCount] = { &lowOverlap, &highOverlap, &crossOverlap };
    for (int b = 0; b < Passes::bandCount; ++b)
    {
        for (int d = 0; d <= measuredLags; ++d)
            p.shares[b][d] = overlaps[b]->shares[d];
        p.spread[b] = 1.0f - shapeLoss * (1.0f - overlaps[b]->spread);
    }
    return p;
}
