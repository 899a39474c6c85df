/*
 * Holds every phasor pass as a template over a lane type V, so the SSE2 and AVX2 builds do the
 * same arithmetic in the same order and store the same bits. Each complex array is split: real
 * parts in the first halfSize floats, imaginary parts in the next halfSize. A pass therefore keeps
 * two pointers per array and loads both halves at the same bin k. Loops step by V::width and have
 * no tail, so from and to must be multiples of the width. In the synthesis passes, findTurns fills
 * turn from running and last, and lockBins reads turn at peak bins to overwrite the running
 * phasors of locked bins.
 */
#pragma once

// PhasorKernels' passes, written once for any lane type V of VoiceMathLanes;
// each kernel's file includes this with its own V. Internal linkage only.

#include "shifter/PhasorKernels.h"
#include "shifter/VoiceMath.h"
#include "shifter/VoiceMathLanes.h"

namespace
{
    namespace phasorPasses
    {
        using voiceMath::epsilon;

        // Turns each running phasor by its advance with a complex multiply, so the angles add:
        // running (1, 0) and advance (0, 1) give (0, 1), a quarter turn on. The product is
        // computed in every lane and then replaced by the analysed phasor in lanes whose mode byte
        // equals restartMode.
        template <typename V>
        void advanceRunning (const phasorKernels::Phasors& p, int from, int to) // [audio]
        {
            const float* ar = p.advance;
            const float* ai = p.advance + p.halfSize;
            const float* lr = p.last;
            const float* li = p.last + p.halfSize;
            float* rr = p.running;
            float* ri = p.running + p.halfSize;
            const V eps = V::broadcast (epsilon), one = V::broadcast (1.0f);
            for (int k = from; k < to; k += V::width)
            {
                const V aR = V::load (ar + k), aI = V::load (ai + k);
                const V pR = V::load (rr + k), pI = V::load (ri + k);
                const V restart = V::bytesEqual (p.mode + k, p.restartMode);
                V qr = V::sub (V::mul (pR, aR), V::mul (pI, aI));
                V qi = V::add (V::mul (pI, aR), V::mul (pR, aI));
                qr = V::select (restart, V::load (lr + k), qr);
                qi = V::select (restart, V::load (li + k), qi);

                // a phasor that silence has collapsed to 0 stays 0
                const V length = V::add (V::sqrt (V::add (V::add (V::mul (qr, qr), eps), V::mul (qi, qi))), eps);
                // Epsilon sits both under the root and on the length, so the divisor stays above 0
                // and a zero q gets a finite scale rather than NaN.
                const V scale = V::div (one, length);
                V::mul (qr, scale).store (rr + k);
                V::mul (qi, scale).store (ri + k);
            }
        }

        // Writes the turn for every bin, not only for peaks, because any bin may be named as
        // another bin's peak. With both phasors at unit length, the turn is the rotation that
        // carries the analysed phasor onto the running one.
        template <typename V>
        void findTurns (const phasorKernels::Phasors& p, int from, int to) // [audio]
        {
            // out * conj (an)
            const float* lr = p.last;
            const float* li = p.last + p.halfSize;
            const float* rr = p.running;
            const float* ri = p.running + p.halfSize;
            float* tr = p.turn;
            float* ti = p.turn + p.halfSize;
            for (int k = from; k < to; k += V::width)
            {
                const V outRe = V::load (rr + k), outIm = V::load (ri + k);
                const V anRe = V::load (lr + k), anIm = V::load (li + k);
                V::add (V::mul (outRe, anRe), V::mul (outIm, anIm)).store (tr + k);
                V::sub (V::mul (outIm, anRe), V::mul (outRe, anIm)).store (ti + k);
            }
        }

        template <typename V>
        void lockBins (const phasorKernels::Phasors& p, int from, int to) // [audio]
        {
            // out_k = out_p * an_k * conj (an_p), peaks' turns gathered
            const float* lr = p.last;
            const float* li = p.last + p.halfSize;
            float* rr = p.running;
            float* ri = p.running + p.halfSize;
            const float* tr = p.turn;
            const float* ti = p.turn + p.halfSize;
            const V eps = V::broadcast (epsilon);
            for (int k = from; k < to; k += V::width)
            {
                // A group with no locked lane is skipped whole, so its running phasors are left as
                // they were and no gathers are spent on it.
                const V lock = V::bytesEqual (p.mode + k, p.lockMode);
                if (! V::any (lock))
                    continue;

                // Gathers by int32 index from the real and imaginary halves of turn, so every peak
                // index must lie in 0..halfSize-1. For bin 10 locked to peak 12 this gives last_10
                // times turn_12: bin 10 gets the same rotation away from its analysis that peak 12
                // has.
                const V turnRe = V::gather (tr, p.peak + k), turnIm = V::gather (ti, p.peak + k);
                const V ar = V::load (lr + k), ai = V::load (li + k);
                V qr = V::sub (V::mul (ar, turnRe), V::mul (ai, turnIm));
                V qi = V::add (V::mul (ai, turnRe), V::mul (ar, turnIm));

                // both phasors are unit within the reciprocal estimate: one
                // Newton step on the reciprocal root brings q to length 1
                const V s2 = V::add (V::add (V::mul (qr, qr), eps), V::mul (qi, qi));
                const V scale = voiceLanes::refinedReciprocalRoot (s2);
                qr = V::mul (qr, scale);
                qi = V::mul (qi, scale);
                // In lanes that are not locked, the value just loaded is written back, so those
                // lanes come out unchanged.
                V::select (lock, qr, V::load (rr + k)).store (rr + k);
                V::select (lock, qi, V::load (ri + k)).store (ri + k);
            }
        }

        // Uses one Newton step on the reciprocal-root estimate y, multiplied by s in the same
        // expression. With s = 4 and an exact y = 0.5: sy = 2, and 0.5 * 2 * (3 - 2 * 0.5) = 2.
        // Epsilon keeps s above 0, so y stays finite for a silent bin.
        template <typename V>
        void measureMagnitudes (const phasorKernels::Magnitudes& m, int from, int to) // [audio]
        {
            // sqrt (s) ~ 0.5 s y (3 - s y^2), y the reciprocal root estimate
            const V eps = V::broadcast (epsilon), half = V::broadcast (0.5f), three = V::broadcast (3.0f);
            for (int k = from; k < to; k += V::width)
            {
                const V r = V::load (m.re + k), i = V::load (m.im + k);
                const V s = V::add (V::add (V::mul (i, i), eps), V::mul (r, r));
                const V y = V::reciprocalRoot (s);
                const V sy = V::mul (s, y);
                const V magnitude = V::mul (V::mul (half, sy), V::sub (three, V::mul (sy, y)));
                magnitude.store (m.magnitude + k);
                // sum is added to, not overwritten, so it keeps accumulating across calls until
                // its owner clears it.
                V::add (V::load (m.sum + k), magnitude).store (m.sum + k);
            }
        }

        // Divides the spectrum by its magnitude through a reciprocal estimate, so the new phasor
        // has length 1 only within that estimate's error. A magnitude from measureMagnitudes is
        // never 0, because of its epsilon.
        template <typename V>
        void analysePhasors (const phasorKernels::Analysis& a, int from, int to) // [audio]
        {
            const float* sr = a.spectrum;
            const float* si = a.spectrum + a.halfSize;
            float* ar = a.advance;
            float* ai = a.advance + a.halfSize;
            float* lr = a.last;
            float* li = a.last + a.halfSize;
            for (int k = from; k < to; k += V::width)
            {
                const V y = V::reciprocal (V::load (a.magnitude + k));
                const V r = V::mul (V::load (sr + k), y), i = V::mul (V::load (si + k), y);

                // new phasor times the conjugate of the last one
                const V lastRe = V::load (lr + k), lastIm = V::load (li + k);
                // The turn reads last before it is overwritten below; storing r and i first would
                // pair every phasor with itself. For example, last (0, 1) and new (-1, 0) give a
                // turn of (0, 1), a quarter turn.
                const V turnRe = V::add (V::mul (lastRe, r), V::mul (lastIm, i));
                const V turnIm = V::sub (V::mul (lastRe, i), V::mul (lastIm, r));
                // A bin whose flags hold restartBit stores its new phasor as the advance, an
                // absolute phase rather than a turn.
                const V restart = V::bytesAny (a.flags + k, a.restartBit);
                V::select (restart, r, turnRe).store (ar + k);
                V::select (restart, i, turnIm).store (ai + k);
                r.store (lr + k);
                i.store (li + k);
            }
        }

        // Weights each channel's advance by that channel's magnitude. The result is not
        // normalised, and it overwrites sum, which gets 0 when channels is 0.
        template <typename V>
        void sumAdvances (const phasorKernels::AdvanceSums& a, int from, int to) // [audio]
        {
            for (int k = from; k < to; k += V::width)
            {
                V re = V::broadcast (0.0f), im = V::broadcast (0.0f);
                for (int ch = 0; ch < a.channels; ++ch)
                {
                    const V m = V::load (a.magnitude[ch] + k);
                    re = V::add (re, V::mul (m, V::load (a.advance[ch] + k)));
                    im = V::add (im, V::mul (m, V::load (a.advance[ch] + a.halfSize + k)));
                }
                re.store (a.sum + k);
                im.store (a.sum + a.halfSize + k);
            }
        }

        // Here d is now times conj(before). Where dr > 0 (within a quarter turn), moved is |sin|
        // of the angle, so 30 degrees gives 0.5. Otherwise moved is 1, and this includes d = 0.
        template <typename V>
        void compareAdvances (const phasorKernels::Wander& w, int from, int to) // [audio]
        {
            const V eps = V::broadcast (epsilon), one = V::broadcast (1.0f), zero = V::broadcast (0.0f);
            const V share = V::broadcast (w.share);
            const float* nowRe = w.now;
            const float* nowIm = w.now + w.halfSize;
            float* beforeRe = w.before;
            float* beforeIm = w.before + w.halfSize;
            for (int k = from; k < to; k += V::width)
            {
                const V nr = V::load (nowRe + k), ni = V::load (nowIm + k);
                const V br = V::load (beforeRe + k), bi = V::load (beforeIm + k);
                const V dr = V::add (V::mul (nr, br), V::mul (ni, bi));
                const V di = V::sub (V::mul (ni, br), V::mul (nr, bi));
                const V length = V::add (V::sqrt (V::add (V::mul (dr, dr), V::mul (di, di))), eps);
                const V moved = V::select (V::greater (dr, zero), V::div (V::abs (di), length), one);
                const V wander = V::load (w.wander + k);
                // Moves wander a share of the way towards moved: with share 0.25, wander 1 and
                // moved 0.5 it becomes 0.875. before always takes now, so the next call compares
                // against this one.
                const V updated = V::add (wander, V::mul (share, V::sub (moved, wander)));
                (w.compared ? V::select (V::bytesAbove (w.age + k, 1), updated, wander) : wander).store (w.wander + k);
                nr.store (beforeRe + k);
                ni.store (beforeIm + k);
            }
        }

        // Splits each bin by mask m: low gets m of amp times q and high gets 1 - m. With m = 0.25,
        // a quarter of the bin goes to the low band and three quarters to the high band.
        template <typename V>
        void fillBands (const phasorKernels::Bands& b, int from, int to) // [audio]
        {
            const V gain = V::broadcast (b.gain), one = V::broadcast (1.0f);
            const float* rr = b.running;
            const float* ri = b.running + b.halfSize;
            float* lowRe = b.low;
            float* lowIm = b.low + b.halfSize;
            float* highRe = b.high;
            float* highIm = b.high + b.halfSize;
            for (int k = from; k < to; k += V::width)
            {
                const V amp = V::mul (V::mul (gain, V::load (b.source + k)), V::load (b.binGains + k));
                const V qr = V::load (rr + k), qi = V::load (ri + k);
                const V m = V::load (b.mask + k);
                const V highShare = V::sub (one, m);
                const V realPart = V::mul (qr, amp);
                const V imagPart = V::mul (amp, qi);
                V::mul (m, realPart).store (lowRe + k);
                V::mul (m, imagPart).store (lowIm + k);
                V::mul (realPart, highShare).store (highRe + k);
                V::mul (highShare, imagPart).store (highIm + k);
            }
        }
    }
}
