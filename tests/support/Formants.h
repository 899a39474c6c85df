#pragma once

// A harmonic source with a known spectral envelope (resonances over a floor),
// and where a resonance lies in a harmonic signal's spectrum: what the formant
// tests of the shifter and the processor measure.

#include "support/AudioCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace formants
{
    struct Resonance
    {
        double hz; // centre
        double halfWidth; // Hz from the centre to the half-power point
    };

    // The envelope of the source: 1 at each resonance's centre over a floor of
    // `floorLevel`, a resonance's own shape a Lorentzian.
    inline double envelope (double hz, const std::vector<Resonance>& resonances, double floorLevel)
    {
        double level = floorLevel;
        for (const auto& r : resonances)
        {
            const double x = (hz - r.hz) / r.halfWidth;
            level += (1.0 - floorLevel) / (1.0 + x * x);
        }
        return level;
    }

    // Harmonics of f0 up to maxHz, each at the envelope's level at its
    // frequency times `amplitude`, with seeded random phases so the waveform
    // has no large peaks.
    inline std::vector<float> source (int numSamples, double f0, double sampleRate, const std::vector<Resonance>& resonances,
                                      double floorLevel, double maxHz, float amplitude, std::uint32_t seed = 1)
    {
        constexpr double twoPi = 6.283185307179586;
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> phase (0.0, twoPi);
        std::vector<double> sum ((size_t) numSamples, 0.0);
        for (int h = 1; h * f0 < maxHz; ++h)
        {
            const double hz = h * f0;
            const double a = amplitude * envelope (hz, resonances, floorLevel);
            const double p = phase (rng);
            const double step = twoPi * hz / sampleRate;
            for (int i = 0; i < numSamples; ++i)
                sum[(size_t) i] += a * std::sin (step * i + p);
        }
        return std::vector<float> (sum.begin(), sum.end());
    }

    // Where the strongest resonance between loHz and hiHz lies in a harmonic
    // signal of fundamental f0 (Hz): the harmonics' levels over
    // x[start .. start + length) in dB; a parabola fitted by least squares to
    // the harmonics within fitHz of the strongest one gives the peak. Fitting
    // many harmonics keeps their small level ripple from moving the peak. The
    // harmonics must be resolved by the window (length well above 2 sampleRate / f0).
    inline double resonanceHz (const std::vector<float>& x, int start, int length, double f0, double sampleRate,
                               double loHz, double hiHz, double fitHz)
    {
        const auto levelDb = [&] (int h)
        { return audio::toDb (audio::toneLevel (x, start, length, h * f0, sampleRate)); };
        const int first = std::max (1, (int) std::ceil (loHz / f0));
        const int last = std::max (first, (int) std::floor (hiHz / f0));
        int best = first;
        double bestDb = levelDb (first);
        for (int h = first + 1; h <= last; ++h)
            if (const double db = levelDb (h); db > bestDb)
            {
                best = h;
                bestDb = db;
            }

        // least squares y = c0 + c1 u + c2 u^2 over u = h - best
        const int span = std::max (1, (int) std::round (fitHz / f0));
        double s[5] = {}, t[3] = {};
        for (int h = std::max (1, best - span); h <= best + span; ++h)
        {
            const double u = h - best, y = levelDb (h);
            double power = 1.0;
            for (int i = 0; i < 5; ++i, power *= u)
            {
                s[i] += power;
                if (i < 3)
                    t[i] += power * y;
            }
        }
        // normal equations, solved by Cramer's rule
        const auto det3 = [] (double a, double b, double c, double d, double e, double f, double g, double h, double i)
        { return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g); };
        const double d = det3 (s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
        const double c1 = det3 (s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
        const double c2 = det3 (s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
        const double offset = c2 < 0.0 ? std::clamp (-c1 / (2.0 * c2), (double) -span, (double) span) : 0.0;
        return (best + offset) * f0;
    }

    //==============================================================================
    // The source the formant tests share: harmonics of 100 Hz up to 8 kHz with
    // two resonances 20 dB over the floor, broad against the envelope's
    // smoothing (about 4 bins), which would otherwise leave a trace of the
    // source's own resonance in the fine structure and pull the peak.
    struct TwoResonanceSource
    {
        static constexpr double f0 = 100.0;
        static constexpr double maxHz = 8000.0;
        static constexpr double floorLevel = 0.1;
        static constexpr float amplitude = 0.05f;
        static inline const std::vector<Resonance> resonances = { { 900.0, 400.0 }, { 2800.0, 500.0 } };

        // A resonance lands within this share of where it should: the
        // smoothing and the harmonics' spacing leave a few percent.
        static constexpr double positionTolerance = 0.06;

        // A resonance is searched this share either side of where it should
        // be; one moved the wrong way lies well outside.
        static constexpr double searchSpan = 0.25;

        static std::vector<float> make (int numSamples, double sampleRate)
        {
            return source (numSamples, f0, sampleRate, resonances, floorLevel, maxHz, amplitude);
        }

        // Where resonance r is found in x, harmonics of outF0, relative to
        // expectedHz (1 = where it should be).
        static double foundOverExpected (const std::vector<float>& x, int start, int length, double outF0, double sampleRate,
                                         const Resonance& r, double expectedHz)
        {
            return resonanceHz (x, start, length, outF0, sampleRate, expectedHz * (1.0 - searchSpan),
                                expectedHz * (1.0 + searchSpan), r.halfWidth) /
                   expectedHz;
        }
    };
}
