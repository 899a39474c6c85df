/*
 * Builds repeatable test signals of a requested length as std::vector<float>: sines, a single
 * impulse, seeded uniform noise, an exponential chirp and a harmonic tone kept below Nyquist. The
 * functions share only twoPi and hold no state between calls.
 */
#pragma once

// Test signals, each a few lines returning a std::vector<float>.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace signals
{
    constexpr double twoPi = 6.283185307179586;

    inline std::vector<float> sine (int numSamples, double hz, double sampleRate, float amplitude = 0.5f, double phase = 0.0)
    {
        std::vector<float> out ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * i / sampleRate + phase);
        return out;
    }

    inline std::vector<float> impulse (int numSamples, int position, float amplitude = 1.0f)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);
        // A position outside [0, numSamples) leaves the buffer all zeros instead of writing out of
        // range.
        if (position >= 0 && position < numSamples)
            out[(size_t) position] = amplitude;
        return out;
    }

    // Uniform noise in [-amplitude, amplitude], the same for the same seed.
    inline std::vector<float> noise (int numSamples, std::uint32_t seed, float amplitude = 0.5f)
    {
        // Seeding the generator with seed makes the same seed give the same sequence.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> out ((size_t) numSamples);
        for (auto& x : out)
            x = dist (rng);
        return out;
    }

    // Exponential sweep from startHz to endHz over the whole length.
    inline std::vector<float> chirp (int numSamples, double startHz, double endHz, double sampleRate, float amplitude = 0.5f)
    {
        std::vector<float> out ((size_t) numSamples);
        const double seconds = numSamples / sampleRate;
        // k is the rate at which the instantaneous frequency startHz·exp(k·t) grows so it reaches
        // endHz at t = seconds; for example, 100 to 400 Hz over 2 s gives k = ln 4 / 2 ≈ 0.693.
        // Both frequencies must be positive and unequal.
        const double k = std::log (endHz / startHz) / seconds;
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            // The phase is the integral of that frequency, 2π·startHz·(exp(k·t) − 1)/k, so it
            // starts at zero.
            out[(size_t) i] = amplitude * (float) std::sin (twoPi * startHz * (std::exp (k * t) - 1.0) / k);
        }
        return out;
    }

    // A harmonic tone: `harmonics` partials of falling level 1/h.
    inline std::vector<float> harmonicTone (int numSamples, double hz, double sampleRate, int harmonics, float amplitude = 0.3f)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);
        // The loop stops at the first partial at or above Nyquist; for example, 5000 Hz at 44100
        // Hz keeps h = 1 to 4, since 25000 is not below 22050.
        for (int h = 1; h <= harmonics && h * hz < sampleRate / 2; ++h)
            for (int i = 0; i < numSamples; ++i)
                out[(size_t) i] += amplitude / (float) h * (float) std::sin (twoPi * h * hz * i / sampleRate);
        return out;
    }
}
