#pragma once

// CoherenceGain's per-bin passes (measure, endFrame), written once for any
// vector type V of float lanes (4 or 8). Each kernel's file includes this
// with its own V; everything here has internal linkage, so a pass built for
// AVX2 never stands in for the SSE2 one. Both kernels take the same steps in
// the same order, so they give the same bits.

#include "shifter/CoherenceGain.h"
#include "shifter/VoiceMathLanes.h"

#include <algorithm>

namespace
{
    namespace coherencePasses
    {
        using voiceLanes::QuadLanes;

        using voiceLanes::refinedReciprocal;
        using voiceLanes::refinedReciprocalRoot;

        // See CoherenceGain::beginFrame: bins from .. to - 1, a multiple of
        // V's width apart, each group within one block of the neighbourhood.
        template <typename V>
        void beginFrame (const CoherenceGain::Passes& p, const CoherenceGain::Begin& b, int from, int to) // [audio]
        {
            constexpr int lags = CoherenceGain::measuredLags;
            const V one = V::broadcast (1.0f), zero = V::broadcast (0.0f);
            const V step = V::broadcast (b.trustStep), share = V::broadcast (b.share);
            const V onsetRise = V::broadcast (p.onsetRise), steadyRise = V::broadcast (p.steadyRise);
            const int* slots = p.slots;
            for (int k = from; k < to; k += V::width)
            {
                // 1. An onset: the bin rises well above every level it held
                // over the last frames.
                V loudest = zero;
                for (int d = 0; d < lags; ++d)
                    loudest = V::max (loudest, V::load (p.levels + slots[d] + k));
                const V now = V::load (b.level + k);
                if (b.analysed)
                {
                    V::load (p.analysedLevel + k).store (p.earlierLevel + k);
                    now.store (p.analysedLevel + k);
                }
                const V onset = V::greater (now, V::mul (onsetRise, loudest));
                const V settled = V::notGreater (now, V::mul (steadyRise, V::load (p.earlierLevel + k)));
                const V trusted = V::load (p.trust + k);
                const V grown = V::select (settled, V::min (V::add (trusted, step), one), trusted);
                V::unless (onset, grown).store (p.trust + k);
                for (int onsets = V::signs (onset); onsets != 0; onsets &= onsets - 1)
                {
                    // what was measured before is dropped
                    const int bin = k + __builtin_ctz ((unsigned) onsets);
                    for (int d = 0; d <= lags; ++d)
                        p.levels[d * p.halfSize + bin] = 0.0f;
                    for (int d = 0; d < lags; ++d)
                        p.lagSums[d * p.halfSize + bin] = p.lagWeights[d * p.halfSize + bin] = 0.0f;
                    p.madeUp[bin] = 0.0f;
                }

                // 2. This frame's gains, where the bin is heard against its
                // neighbourhood and holds no steady partial.
                const int block = k / p.neighbourhood;
                const float around = std::max ({ b.blockPeak[std::max (block - 1, 0)], b.blockPeak[block], b.blockPeak[std::min (block + 1, b.blocks - 1)] });
                V heard = V::atLeast (now, V::broadcast (around * p.quietestShare));
                if (b.partials.peakOf != nullptr)
                    heard = V::masked (heard, V::less (V::gather (b.partials.positionAt, b.partials.peakOf + k), zero));
                const V trustedShare = V::masked (heard, V::mul (share, V::load (p.trust + k)));
                V::add (one, V::mul (trustedShare, V::load (p.madeUp + k))).store (p.gains + k);
            }
        }

        // See CoherenceGain::measure: bins from .. to - 1, a multiple of
        // V's width apart.
        template <typename V>
        void measure (const CoherenceGain::Passes& p, const float* running, const float* advance, const float* magnitude, bool firstChannel, int from, int to) // [audio]
        {
            // new conj (old) conj (advance): the turn by which the bin's
            // synthesised advance missed its analysed one, summed over the
            // channels by magnitude.
            const float* nr = running;
            const float* ni = running + p.halfSize;
            const float* pr = p.previous;
            const float* pi = p.previous + p.halfSize;
            const float* ar = advance;
            const float* ai = advance + p.halfSize;
            const V kept = V::broadcast (firstChannel ? 0.0f : 1.0f);
            for (int k = from; k < to; k += V::width)
            {
                const V m = V::load (magnitude + k);
                const V nR = V::load (nr + k), nI = V::load (ni + k);
                const V pR = V::load (pr + k), pI = V::load (pi + k);
                const V aR = V::load (ar + k), aI = V::load (ai + k);
                const V tr = V::add (V::mul (nR, pR), V::mul (nI, pI));
                const V ti = V::sub (V::mul (nI, pR), V::mul (nR, pI));
                const V missR = V::add (V::mul (tr, aR), V::mul (ti, aI));
                const V missI = V::sub (V::mul (ti, aR), V::mul (tr, aI));
                V::add (V::mul (kept, V::load (p.missRe + k)), V::mul (m, missR)).store (p.missRe + k);
                V::add (V::mul (kept, V::load (p.missIm + k)), V::mul (m, missI)).store (p.missIm + k);
                V::add (V::mul (kept, V::load (p.weight + k)), m).store (p.weight + k);
            }
        }

        // See CoherenceGain::endFrame: bins from .. to - 1, a multiple of
        // V's width apart.
        template <typename V>
        void endFrame (const CoherenceGain::Passes& p, const float* bandMask, int from, int to) // [audio]
        {
            constexpr int lags = CoherenceGain::measuredLags;
            constexpr int bandCount = CoherenceGain::Passes::bandCount;
            const V one = V::broadcast (1.0f), zero = V::broadcast (0.0f), minusOne = V::broadcast (-1.0f);
            const V alpha = V::broadcast (p.smoothing);
            const V steadyRise = V::broadcast (p.steadyRise), agreedRange = V::broadcast (p.agreedRange);
            V shares[bandCount][lags + 1] {};
            V spread[bandCount] {};
            for (int b = 0; b < bandCount; ++b)
            {
                for (int d = 0; d <= lags; ++d)
                    shares[b][d] = V::broadcast (p.shares[b][d]);
                spread[b] = V::broadcast (p.spread[b]);
            }
            const int* slots = p.slots;
            for (int k = from; k < to; k += V::width)
            {
                // the misses over the level: unit where the channels agree,
                // shorter where they miss differently
                const V level = V::load (p.weight + k);
                const V heard = V::greater (level, zero);
                const V scale = refinedReciprocal (V::select (heard, level, one));
                V re = V::select (heard, V::mul (V::load (p.missRe + k), scale), one);
                V im = V::masked (heard, V::mul (V::load (p.missIm + k), scale));

                // A bin that rose since the analysis before: its miss counts
                // as far as its frames disagreed so far.
                const V rising = V::greater (V::load (p.analysedLevel + k), V::mul (steadyRise, V::load (p.earlierLevel + k)));
                if (V::any (rising))
                {
                    const V weights = V::load (p.lagWeights + k);
                    const V measured = V::greater (weights, zero);
                    const V agreed = V::select (measured, V::mul (V::load (p.lagSums + k), refinedReciprocal (V::select (measured, weights, one))), one);
                    const V counted = V::max (V::min (V::mul (V::sub (one, agreed), agreedRange), one), zero);
                    re = V::select (rising, V::add (one, V::mul (counted, V::sub (re, one))), re);
                    im = V::select (rising, V::mul (counted, im), im);
                }
                re.store (p.historyRe + slots[0] + k);
                im.store (p.historyIm + slots[0] + k);
                level.store (p.levels + slots[0] + k);

                // Each lag's smoothed agreement, and from them the power each
                // band keeps.
                V power[bandCount];
                for (int b = 0; b < bandCount; ++b)
                    power[b] = shares[b][0];
                V nearest = one;
                for (int d = 1; d <= lags; ++d)
                {
                    const int older = slots[d] + k;
                    float* sums = p.lagSums + (d - 1) * p.halfSize + k;
                    float* weights = p.lagWeights + (d - 1) * p.halfSize + k;
                    const V both = V::mul (level, V::load (p.levels + older));
                    V s = V::load (sums), w = V::load (weights);
                    s = V::add (s, V::mul (V::sub (V::mul (both, re), s), alpha));
                    w = V::add (w, V::mul (V::sub (both, w), alpha));
                    s.store (sums);
                    w.store (weights);

                    // (the reciprocal estimate: an agreement needs no more)
                    const V measured = V::greater (w, zero);
                    const V ratio = V::mul (s, V::reciprocal (V::select (measured, w, one)));
                    const V agreement = V::select (measured, V::max (V::min (ratio, one), minusOne), one);
                    if (d == 1)
                        nearest = V::max (agreement, zero);
                    for (int b = 0; b < bandCount; ++b)
                        power[b] = V::add (power[b], V::mul (shares[b][d], agreement));

                    const V hr = V::load (p.historyRe + older), hi = V::load (p.historyIm + older);
                    const V r = V::sub (V::mul (re, hr), V::mul (im, hi));
                    im = V::add (V::mul (re, hi), V::mul (im, hr));
                    re = r;
                }
                V kept[bandCount];
                for (int b = 0; b < bandCount; ++b)
                {
                    const V shape = V::add (nearest, V::mul (V::sub (one, nearest), spread[b]));
                    kept[b] = V::mul (V::max (power[b], shares[b][0]), shape);
                }

                // the bin's power: its low share m in the low band, 1 - m in
                // the high band, and the two bands' products; made up by
                // 1 / sqrt
                const V m = V::load (bandMask + k);
                const V h = V::sub (one, m);
                const V total = V::add (V::add (V::mul (V::mul (m, m), kept[CoherenceGain::Passes::low]),
                                                V::mul (V::mul (h, h), kept[CoherenceGain::Passes::high])),
                                        V::mul (V::add (V::mul (m, h), V::mul (m, h)), kept[CoherenceGain::Passes::cross]));
                V::sub (refinedReciprocalRoot (total), one).store (p.madeUp + k);
            }
        }
    }
}
