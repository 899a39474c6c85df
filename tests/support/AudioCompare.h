#pragma once

// Measurements that compare signals: levels, errors, delay and frequency.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace audio
{
    inline double rms (const float* x, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
        return n > 0 ? std::sqrt (sum / n) : 0.0;
    }

    inline double rms (const std::vector<float>& x, int start = 0, int length = -1)
    {
        if (length < 0)
            length = (int) x.size() - start;
        return rms (x.data() + start, length);
    }

    inline double peak (const std::vector<float>& x)
    {
        double p = 0.0;
        for (auto v : x)
            p = std::max (p, (double) std::abs (v));
        return p;
    }

    inline double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1e-30)); }

    // RMS of (a[i] - gain * b[i]) over the common length.
    inline double rmsError (const std::vector<float>& a, const std::vector<float>& b, double gain = 1.0)
    {
        const auto n = std::min (a.size(), b.size());
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double d = a[i] - gain * b[i];
            sum += d * d;
        }
        return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
    }

    inline double peakError (const std::vector<float>& a, const std::vector<float>& b)
    {
        const auto n = std::min (a.size(), b.size());
        double p = 0.0;
        for (size_t i = 0; i < n; ++i)
            p = std::max (p, (double) std::abs (a[i] - b[i]));
        return p;
    }

    // The lag (0..maxLag) at which `delayed` best matches `original`, by direct
    // cross-correlation.
    inline int findDelay (const std::vector<float>& original, const std::vector<float>& delayed, int maxLag)
    {
        int best = 0;
        double bestScore = -1e300;
        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double score = 0.0;
            for (size_t i = 0; i + (size_t) lag < delayed.size() && i < original.size(); ++i)
                score += (double) original[i] * delayed[i + (size_t) lag];
            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }
        return best;
    }

    // Goertzel power at one frequency, over x[start .. start + length).
    inline double toneLevel (const std::vector<float>& x, int start, int length, double hz, double sampleRate)
    {
        const double w = 2.0 * 3.141592653589793 * hz / sampleRate;
        // Both the tone's phasor and the Hann window's are stepped by rotation
        // (double precision keeps the drift far below what is measured).
        const std::complex<double> turn = std::polar (1.0, -w);
        const std::complex<double> windowTurn = std::polar (1.0, 2.0 * 3.141592653589793 / length);
        std::complex<double> phasor = 1.0, windowPhasor = 1.0, acc = 0.0;
        for (int i = 0; i < length; ++i, phasor *= turn, windowPhasor *= windowTurn)
        {
            // a Hann window keeps leakage from neighbouring partials down
            const double win = 0.5 - 0.5 * windowPhasor.real();
            acc += win * (double) x[(size_t) (start + i)] * phasor;
        }
        return std::abs (acc) * 4.0 / length;
    }

    // Frequency of the strongest partial near `guessHz`, refined to a small
    // fraction of a cent: coarse scan, then golden-section search on the
    // windowed DFT magnitude.
    inline double dominantFrequency (const std::vector<float>& x, int start, int length, double guessHz, double sampleRate, double searchCents = 200.0)
    {
        auto level = [&] (double hz)
        { return toneLevel (x, start, length, hz, sampleRate); };
        double lo = guessHz * std::pow (2.0, -searchCents / 1200.0);
        double hi = guessHz * std::pow (2.0, searchCents / 1200.0);

        constexpr int coarseSteps = 200;
        double bestHz = lo, bestLevel = -1.0;
        for (int i = 0; i <= coarseSteps; ++i)
        {
            const double hz = lo + (hi - lo) * i / coarseSteps;
            const double l = level (hz);
            if (l > bestLevel)
            {
                bestLevel = l;
                bestHz = hz;
            }
        }

        const double stepHz = (hi - lo) / coarseSteps;
        double a = bestHz - stepHz, b = bestHz + stepHz;
        const double phi = 0.6180339887498949;
        for (int i = 0; i < 60; ++i)
        {
            const double c = b - phi * (b - a), d = a + phi * (b - a);
            if (level (c) > level (d))
                b = d;
            else
                a = c;
        }
        return 0.5 * (a + b);
    }

    // Mean power per DFT bin over the bins whose centres lie in [loHz, hiHz):
    // Hann-windowed blocks of blockSize samples from x[start ..), averaged over
    // every whole block. White noise gives the same value in every band.
    inline double bandPower (const std::vector<float>& x, int start, int length, double loHz, double hiHz, double sampleRate, int blockSize = 1024)
    {
        const double pi = 3.141592653589793;
        const int firstBin = (int) std::ceil (loHz * blockSize / sampleRate);
        const int endBin = (int) std::ceil (hiHz * blockSize / sampleRate);
        double total = 0.0;
        int count = 0;
        for (int b = start; b + blockSize <= start + length; b += blockSize)
            for (int k = firstBin; k < endBin; ++k)
            {
                const std::complex<double> turn = std::polar (1.0, -2.0 * pi * k / blockSize);
                std::complex<double> phasor = 1.0, acc = 0.0;
                for (int i = 0; i < blockSize; ++i, phasor *= turn)
                {
                    const double win = 0.5 - 0.5 * std::cos (2.0 * pi * i / blockSize);
                    acc += win * (double) x[(size_t) (b + i)] * phasor;
                }
                total += std::norm (acc);
                ++count;
            }
        return count > 0 ? total / count : 0.0;
    }

    inline double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }
}
