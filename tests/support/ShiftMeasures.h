#pragma once

// Measurements of a ShifterVoice's sound, one function per property, each
// running a fresh voice over a short test signal and returning its figures:
// realignment with the dry path at ratio 1, chord steadiness, the shifted
// signal's delay, holes in glides and jumps, steady levels and spurious
// narrow lines. The measuring tool (tools/MeasureShift.cpp) prints them as
// tables; the shifter's tests check them against their limits.

#include "shifter/HartleyTransform.h"
#include "shifter/ShifterVoice.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"
#include "support/VoiceDriver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace measure
{
    constexpr double pi = 3.141592653589793;

    inline int samplesOf (double seconds, double sampleRate) { return (int) std::lround (seconds * sampleRate); }

    // A ratio path: steady at `from`, then over `seconds` (0: a jump) to `to`
    // along equal steps in semitones, as the wheels glide.
    inline float ratioAlong (double i, double start, double length, float from, float to)
    {
        if (i < start)
            return from;
        if (length <= 0.0 || i >= start + length)
            return to;
        const double done = (i - start) / length;
        return (float) (from * std::pow ((double) to / from, done));
    }

    // Levels in dB of consecutive windows of x[start .. end), relative to `reference`.
    inline std::vector<double> windowLevelsDb (const std::vector<float>& x, int start, int end, int window, double reference, int stride = 0)
    {
        std::vector<double> levels;
        stride = stride > 0 ? stride : window;
        for (int i = std::max (start, 0); i + window <= std::min (end, (int) x.size()); i += stride)
            levels.push_back (audio::toDb (audio::rms (x, i, window) / reference));
        return levels;
    }

    //==============================================================================
    // 1. Realignment: a steady tone at ratio 1, an excursion to `semitones` and
    // back (glides over `glideSeconds`, or jumps), then ratio 1 again. From 500 ms
    // after the return, the worst 20 ms level of a 50/50 mix of the wet output
    // (divided by the voice's steady ratio-1 gain) and the input delayed by N,
    // against the input's level; from the return on, the worst 20 ms dip of the
    // wet output alone against its level before the excursion.
    struct Realignment
    {
        double worstMixDb = 0.0; // furthest from 0 of the mix levels
        double deepestWetDb = 0.0;
    };

    inline Realignment realignment (int n, double sampleRate, double hz, float semitones, double glideSeconds)
    {
        const int settle = samplesOf (0.4, sampleRate) + n;
        const int glide = samplesOf (glideSeconds, sampleRate);
        const int away = samplesOf (0.3, sampleRate);
        const int returnStart = settle + glide + away;
        const int back = returnStart + glide; // the ratio is 1 again from here
        const int total = back + samplesOf (1.0, sampleRate) + n;
        const float shifted = voice::ratioFromSemitones (semitones);

        const auto tone = signals::sine (total, hz, sampleRate, 0.5f);
        ShifterVoice v (n, (float) sampleRate);
        const auto wet = voice::runWith (v, tone, [&] (size_t i)
                                         {
            const double at = (double) i;
            return at < returnStart ? ratioAlong (at, settle, glide, 1.0f, shifted)
                                    : ratioAlong (at, returnStart, glide, shifted, 1.0f); });

        const int window = samplesOf (0.02, sampleRate);
        const double inputLevel = audio::rms (tone, 0, (int) tone.size());
        const double steadyWet = audio::rms (wet, settle - samplesOf (0.2, sampleRate), samplesOf (0.2, sampleRate));
        const double gain = steadyWet / inputLevel;

        std::vector<float> mix (wet.size(), 0.0f);
        for (size_t i = (size_t) n; i < wet.size(); ++i)
            mix[i] = 0.5f * (float) (wet[i] / gain) + 0.5f * tone[i - (size_t) n];

        Realignment r;
        for (double db : windowLevelsDb (mix, back + n + samplesOf (0.5, sampleRate), total, window, inputLevel, window / 4))
            if (std::abs (db) > std::abs (r.worstMixDb))
                r.worstMixDb = db;
        for (double db : windowLevelsDb (wet, back + n, total, window, steadyWet, window / 4))
            r.deepestWetDb = std::min (r.deepestWetDb, db);
        return r;
    }

    //==============================================================================
    // 2. Chord steadiness: three harmonic notes (four harmonics each, levels
    // 1/h) shifted together. Per note, the standard deviation of its shifted
    // fundamental's level over 50 ms steps (100 ms Hann windows, whose nulls
    // sit near the neighbouring notes 31..34 Hz away), the fundamental's
    // pitch error and its level against the input's; the worst of the three
    // notes each. The chord starts `offset` samples in, which moves its
    // partials' phases against the analysis hops.
    struct ChordSteadiness
    {
        double worstLevelSdDb = 0.0;
        double worstCents = 0.0;
        double worstLevelDb = 0.0; // furthest from 0: the shifted fundamental's level against the input's
    };

    inline std::vector<float> chord (int length, const std::vector<double>& notesHz, double sampleRate, int harmonics)
    {
        std::vector<float> out ((size_t) length, 0.0f);
        for (double hz : notesHz)
        {
            const auto note = signals::harmonicTone (length, hz, sampleRate, harmonics, 0.15f);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] += note[i];
        }
        return out;
    }

    inline double levelSdDb (const std::vector<float>& x, int start, int end, double hz, double sampleRate)
    {
        const int window = samplesOf (0.1, sampleRate), step = samplesOf (0.05, sampleRate);
        std::vector<double> levels;
        for (int i = start; i + window <= end; i += step)
            levels.push_back (audio::toDb (audio::toneLevel (x, i, window, hz, sampleRate)));
        double mean = 0.0, square = 0.0;
        for (double l : levels)
            mean += l;
        mean /= (double) levels.size();
        for (double l : levels)
            square += (l - mean) * (l - mean);
        return std::sqrt (square / (double) levels.size());
    }

    inline ChordSteadiness chordSteadiness (int n, double sampleRate, float semitones, const std::vector<double>& notesHz, double seconds = 3.0, int offset = 0)
    {
        const int length = samplesOf (seconds, sampleRate) + offset;
        auto in = chord (length - offset, notesHz, sampleRate, 4);
        in.insert (in.begin(), (size_t) offset, 0.0f);
        const float ratio = voice::ratioFromSemitones (semitones);
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::run (v, in, ratio);

        ChordSteadiness c;
        const int start = samplesOf (0.5, sampleRate) + n + offset;
        for (double hz : notesHz)
        {
            const double expected = hz * ratio;
            c.worstLevelSdDb = std::max (c.worstLevelSdDb, levelSdDb (out, start, length, expected, sampleRate));
            const double found = audio::dominantFrequency (out, start, length - start, expected, sampleRate, 40.0);
            c.worstCents = std::max (c.worstCents, std::abs (audio::cents (found, expected)));
            const double levelDb = audio::toDb (audio::toneLevel (out, start, length - start, expected, sampleRate) / audio::toneLevel (in, start, length - start, hz, sampleRate));
            if (std::abs (levelDb) > std::abs (c.worstLevelDb))
                c.worstLevelDb = levelDb;
        }
        return c;
    }

    //==============================================================================
    // 3. Delay: the energy centroid of each output burst against its input's,
    // less N, in ms; bursts far enough apart not to overlap, at several
    // positions against the hops. Tone bursts (Hann-gated, 20 ms unless
    // given) or clicks. A long burst's centroid hardly moves with how its
    // edges are smeared, so it tells the frames' placement apart from that.
    struct Delay
    {
        double meanMs = 0.0;
        double worstMs = 0.0; // furthest from 0
    };

    inline double energyCentroid (const std::vector<float>& x, int start, int end)
    {
        double sum = 0.0, weighted = 0.0;
        for (int i = std::max (start, 0); i < std::min (end, (int) x.size()); ++i)
        {
            const double e = (double) x[(size_t) i] * x[(size_t) i];
            sum += e;
            weighted += e * i;
        }
        return sum > 0.0 ? weighted / sum : 0.0;
    }

    // Bursts (or clicks) far enough apart not to overlap, a prime offset
    // walking them through the hops; longer bursts take that much more room.
    struct Bursts
    {
        std::vector<float> in;
        std::vector<double> centres; // each burst's energy centroid
        int spacing = 0;
    };

    inline Bursts makeBursts (int n, double sampleRate, bool clicks, double toneHz, double gateSeconds, int count)
    {
        Bursts b;
        const int gate = samplesOf (gateSeconds, sampleRate);
        b.spacing = 3 * n + 331 + std::max (gate - samplesOf (0.02, sampleRate), 0);
        const int first = 2 * n;
        b.in.assign ((size_t) (first + count * b.spacing + 2 * n), 0.0f);
        for (int k = 0; k < count; ++k)
        {
            const int at = first + k * b.spacing;
            if (clicks)
            {
                b.in[(size_t) at] = 0.9f;
                b.centres.push_back (at);
                continue;
            }
            for (int i = 0; i < gate; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / gate);
                b.in[(size_t) (at + i)] = (float) (0.5 * w * std::sin (2.0 * pi * toneHz * i / sampleRate));
            }
            b.centres.push_back (energyCentroid (b.in, at, at + gate));
        }
        return b;
    }

    // Each burst's delay beyond N in the output, in ms.
    inline std::vector<double> burstDelaysMs (const Bursts& b, const std::vector<float>& out, int n, double sampleRate)
    {
        std::vector<double> ms;
        for (double c : b.centres)
        {
            const int expected = (int) c + n;
            const double found = energyCentroid (out, expected - b.spacing / 2, expected + b.spacing / 2);
            ms.push_back ((found - c - n) * 1000.0 / sampleRate);
        }
        return ms;
    }

    inline Delay delay (int n, double sampleRate, float ratio, bool clicks, double toneHz = 500.0, double gateSeconds = 0.02)
    {
        const auto b = makeBursts (n, sampleRate, clicks, toneHz, gateSeconds, 6);
        ShifterVoice v (n, (float) sampleRate);
        const auto ms = burstDelaysMs (b, voice::run (v, b.in, ratio), n, sampleRate);
        Delay d;
        for (double m : ms)
        {
            d.meanMs += m / (double) ms.size();
            if (std::abs (m) > std::abs (d.worstMs))
                d.worstMs = m;
        }
        return d;
    }

    // The same 20 ms tone bursts while the ratio glides from `from` to `to` in
    // equal steps of semitones, from the first burst to the last: each
    // burst's delay beyond N, the one furthest from 0, and the largest change
    // from one burst to the next.
    struct GlideDelay
    {
        double worstMs = 0.0;
        double largestStepMs = 0.0;
    };

    inline GlideDelay glideDelay (int n, double sampleRate, float from, float to, int bursts = 12)
    {
        const auto b = makeBursts (n, sampleRate, false, 500.0, 0.02, bursts);
        const double start = b.centres.front(), end = b.centres.back();
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::runWith (v, b.in, [&] (size_t i)
                                         {
                                             const double t = std::clamp (((double) i - start) / (end - start), 0.0, 1.0);
                                             return (float) ((double) from * std::pow ((double) to / (double) from, t)); });
        const auto ms = burstDelaysMs (b, out, n, sampleRate);
        GlideDelay g;
        for (size_t k = 0; k < ms.size(); ++k)
        {
            if (std::abs (ms[k]) > std::abs (g.worstMs))
                g.worstMs = ms[k];
            if (k > 0)
                g.largestStepMs = std::max (g.largestStepMs, std::abs (ms[k] - ms[k - 1]));
        }
        return g;
    }

    //==============================================================================
    // 4. Glides and jumps: a steady tone, the ratio going from `from` to `to`
    // over `seconds` (0: a jump). The 20 ms levels from the change until the
    // output has settled, against the lower and the higher of the two steady
    // levels, and the longest run of exact zeros.
    struct Holes
    {
        double deepestDb = 0.0; // below the lower steady level
        double highestDb = -100.0; // above the higher steady level
        int longestZeroRun = 0;
    };

    // The output of one such change, with where it starts and ends.
    struct ChangeRun
    {
        std::vector<float> out;
        int start = 0, end = 0, total = 0, steady = 0;
        double before = 0.0, after = 0.0; // steady levels (RMS)
    };

    inline ChangeRun runChange (int n, double sampleRate, double hz, float from, float to, double seconds)
    {
        ChangeRun c;
        c.start = samplesOf (0.4, sampleRate) + n + 777;
        const int glide = samplesOf (seconds, sampleRate);
        c.steady = samplesOf (0.2, sampleRate);
        c.end = c.start + glide + 2 * n + c.steady;
        c.total = c.end + c.steady;
        const auto tone = signals::sine (c.total, hz, sampleRate, 0.5f);
        ShifterVoice v (n, (float) sampleRate);
        c.out = voice::runWith (v, tone, [&] (size_t i)
                                { return ratioAlong ((double) i, c.start, glide, from, to); });
        c.before = audio::rms (c.out, c.start - c.steady, c.steady);
        c.after = audio::rms (c.out, c.total - c.steady, c.steady);
        return c;
    }

    inline Holes holes (int n, double sampleRate, double hz, float from, float to, double seconds)
    {
        const auto c = runChange (n, sampleRate, hz, from, to, seconds);
        const int window = samplesOf (0.02, sampleRate);
        Holes h;
        for (double db : windowLevelsDb (c.out, c.start, c.end, window, 1.0, window / 4))
        {
            h.deepestDb = std::min (h.deepestDb, db - audio::toDb (std::min (c.before, c.after)));
            h.highestDb = std::max (h.highestDb, db - audio::toDb (std::max (c.before, c.after)));
        }
        int run = 0;
        for (int i = c.start; i < c.end; ++i)
        {
            run = c.out[(size_t) i] == 0.0f ? run + 1 : 0;
            h.longestZeroRun = std::max (h.longestZeroRun, run);
        }
        return h;
    }

    // The 20 ms levels of one change, a quarter window apart, relative to the
    // lower steady level, from 100 ms before it to its end.
    struct HolesTrace
    {
        int changeAt = 0, firstWindow = 0, stride = 0;
        double lowerDb = 0.0;
        std::vector<double> levelsDb;
    };

    inline HolesTrace holesTrace (int n, double sampleRate, double hz, float from, float to, double seconds)
    {
        const auto c = runChange (n, sampleRate, hz, from, to, seconds);
        const int window = samplesOf (0.02, sampleRate);
        HolesTrace t;
        t.changeAt = c.start;
        t.firstWindow = c.start - samplesOf (0.1, sampleRate);
        t.stride = window / 4;
        t.lowerDb = audio::toDb (std::min (c.before, c.after));
        t.levelsDb = windowLevelsDb (c.out, t.firstWindow, c.end, window, std::min (c.before, c.after), t.stride);
        return t;
    }

    // Noise while the ratio jumps between `a` and `b` every 40 ms: the lowest and
    // highest 20 ms level against the mean level over the same stretch.
    struct Range
    {
        double lowestDb = 0.0, highestDb = 0.0;
    };

    inline Range noiseThroughJumps (int n, double sampleRate, float a, float b)
    {
        const int period = samplesOf (0.04, sampleRate);
        const int start = samplesOf (0.3, sampleRate) + n;
        const int total = start + samplesOf (1.5, sampleRate);
        const auto noise = signals::noise (total, 5, 0.5f);
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::runWith (v, noise, [&] (size_t i)
                                         { return (int) i < start ? a : (((int) i - start) / period % 2 == 0 ? b : a); });
        const int from = start + n, window = samplesOf (0.02, sampleRate);
        const double mean = audio::rms (out, from, total - from);
        Range r;
        for (double db : windowLevelsDb (out, from, total, window, mean))
        {
            r.lowestDb = std::min (r.lowestDb, db);
            r.highestDb = std::max (r.highestDb, db);
        }
        return r;
    }

    //==============================================================================
    // 5. Steady levels: the output's level at a steady ratio against the same
    // signal's output at ratio 1 (noise), or against the input (a tone).
    inline std::vector<float> pinkNoise (int length, std::uint32_t seed)
    {
        // Paul Kellet's economy filter on white noise: -3 dB per octave within
        // about half a decibel over the audio band.
        const auto white = signals::noise (length, seed, 0.25f);
        std::vector<float> out (white.size());
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (size_t i = 0; i < white.size(); ++i)
        {
            const double w = white[i];
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            out[i] = (float) ((b0 + b1 + b2 + w * 0.1848) * 0.25);
        }
        return out;
    }

    inline double steadyOutputLevel (int n, double sampleRate, const std::vector<float>& in, float ratio)
    {
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::run (v, in, ratio);
        const int from = 3 * n;
        return audio::rms (out, from, (int) out.size() - from);
    }

    // x with every component above `hz` removed: one transform over the whole
    // signal (zero-padded to a power of two), the bins above cleared.
    inline std::vector<float> lowPassed (const std::vector<float>& x, double hz, double sampleRate)
    {
        int size = 4;
        while (size < (int) x.size())
            size *= 2;
        std::vector<float> data ((size_t) size, 0.0f);
        std::copy (x.begin(), x.end(), data.begin());
        HartleyTransform transform (size);
        transform.transformInPlace (data.data());
        const int cutoff = (int) std::ceil (hz / sampleRate * size);
        for (int k = cutoff; k <= size - cutoff; ++k)
            data[(size_t) k] = 0.0f;
        transform.transformInPlace (data.data());
        std::vector<float> out (x.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = data[i] / (float) size;
        return out;
    }

    // Noise at a steady ratio against the same noise at ratio 1. Above ratio 1
    // the input above sr / (2 R) lands beyond Nyquist and is dropped (white
    // noise loses 10 log10 R dB that way), so the reference is then the
    // ratio-1 output of the input with that part removed.
    inline double noiseLevelDb (int n, double sampleRate, float ratio, bool pink)
    {
        const int length = samplesOf (1.5, sampleRate);
        const auto in = pink ? pinkNoise (length, 21) : signals::noise (length, 21, 0.5f);
        const auto reference = ratio > 1.0f ? lowPassed (in, sampleRate / (2.0 * ratio), sampleRate) : in;
        return audio::toDb (steadyOutputLevel (n, sampleRate, in, ratio) / steadyOutputLevel (n, sampleRate, reference, 1.0f));
    }

    // A tone starting after 300 ms of silence: how far its 20 ms levels over
    // the first 200 ms rise above the highest of its 20 ms levels from 1 s on
    // (dB; at most 0 where the onset stays below the steady level).
    inline double onsetOvershootDb (int n, double sampleRate, float ratio, double hz)
    {
        const int onset = samplesOf (0.3, sampleRate) + n, window = samplesOf (0.02, sampleRate);
        auto in = signals::sine (samplesOf (2.0, sampleRate), hz, sampleRate, 0.5f);
        std::fill (in.begin(), in.begin() + samplesOf (0.3, sampleRate), 0.0f);
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::run (v, in, ratio);
        const auto early = windowLevelsDb (out, onset, onset + samplesOf (0.2, sampleRate), window, 1.0, window / 4);
        const auto steady = windowLevelsDb (out, samplesOf (1.0, sampleRate) + n, (int) out.size(), window, 1.0, window / 4);
        return *std::max_element (early.begin(), early.end()) - *std::max_element (steady.begin(), steady.end());
    }

    inline double toneLevelDb (int n, double sampleRate, float ratio, double hz)
    {
        const auto in = signals::sine (samplesOf (1.0, sampleRate), hz, sampleRate, 0.5f);
        return audio::toDb (steadyOutputLevel (n, sampleRate, in, ratio) / (0.5 / std::sqrt (2.0)));
    }

    //==============================================================================
    // 6. Spurious lines: the output's averaged spectrum (Hann blocks of 8192,
    // half overlapped), in dBFS (a full-scale sine is 0 dBFS). A bin is a line
    // where it stands `prominenceDb` above the median of the 64 bins either
    // side; lines within `allowedBins` of an expected frequency are the
    // signal's own. Returns the strongest other line.
    struct Line
    {
        double levelDbfs = -300.0;
        double hz = 0.0;
    };

    inline std::vector<double> spectrumDbfs (const std::vector<float>& x, int start, int blockSize)
    {
        HartleyTransform transform (blockSize);
        std::vector<float> block ((size_t) blockSize);
        std::vector<double> power ((size_t) blockSize / 2 + 1, 0.0);
        int blocks = 0;
        for (int b = start; b + blockSize <= (int) x.size(); b += blockSize / 2, ++blocks)
        {
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = (float) ((0.5 - 0.5 * std::cos (2.0 * pi * i / blockSize)) * x[(size_t) (b + i)]);
            transform.transformInPlace (block.data());
            for (int k = 0; k <= blockSize / 2; ++k)
            {
                const double h = block[(size_t) k], hm = block[(size_t) ((blockSize - k) % blockSize)];
                power[(size_t) k] += 0.5 * (h * h + hm * hm);
            }
        }
        // A full-scale sine under a Hann window peaks at N/4 in |X|.
        const double fullScale = (double) blockSize * blockSize / 16.0;
        for (auto& p : power)
            p = 10.0 * std::log10 (std::max (p / std::max (blocks, 1) / fullScale, 1e-40));
        return power;
    }

    inline Line strongestForeignLine (const std::vector<float>& out, int start, double sampleRate, const std::vector<double>& expectedHz, double prominenceDb = 20.0, int allowedBins = 4)
    {
        constexpr int blockSize = 8192, neighbours = 64;
        const auto db = spectrumDbfs (out, start, blockSize);
        const double binHz = sampleRate / blockSize;
        const int last = (int) db.size() - 1;
        Line strongest;
        std::vector<double> around;
        for (int k = 1; k <= last; ++k)
        {
            if (db[(size_t) k] < db[(size_t) k - 1] || (k < last && db[(size_t) k] < db[(size_t) k + 1]))
                continue;
            bool own = false;
            for (double hz : expectedHz)
                own = own || std::abs (k - hz / binHz) <= allowedBins;
            if (own)
                continue;
            around.clear();
            for (int j = std::max (k - neighbours, 0); j <= std::min (k + neighbours, last); ++j)
                if (std::abs (j - k) > 2)
                    around.push_back (db[(size_t) j]);
            std::nth_element (around.begin(), around.begin() + (long) around.size() / 2, around.end());
            if (db[(size_t) k] - around[around.size() / 2] >= prominenceDb && db[(size_t) k] > strongest.levelDbfs)
                strongest = { db[(size_t) k], k * binHz };
        }
        return strongest;
    }

    // A voiced, speech-like signal: a 113 Hz glottal-like harmonic series (levels
    // falling 6 dB per octave) shaped by three formant peaks, up to Nyquist.
    inline std::vector<float> voicedSpeech (int length, double sampleRate, double f0 = 113.0)
    {
        const double formants[][2] = { { 700.0, 130.0 }, { 1220.0, 70.0 }, { 2600.0, 160.0 } };
        std::vector<float> out ((size_t) length, 0.0f);
        for (int h = 1; h * f0 < sampleRate / 2; ++h)
        {
            const double hz = h * f0;
            double gain = 0.05;
            for (const auto& f : formants)
                gain += 1.0 / (1.0 + std::pow ((hz - f[0]) / f[1], 2.0));
            const double a = 0.08 * gain / h;
            const double phase = 0.7 * h * h; // a fixed, spread set of phases
            for (int i = 0; i < length; ++i)
                out[(size_t) i] += (float) (a * std::sin (2.0 * pi * hz * i / sampleRate + phase));
        }
        return out;
    }

    // The frequencies a shifted harmonic series (or a sine, harmonics 1) holds.
    inline std::vector<double> shiftedHarmonics (double f0, float ratio, double sampleRate)
    {
        std::vector<double> hz;
        for (int h = 1; h * f0 * ratio < sampleRate / 2 && h * f0 < sampleRate / 2; ++h)
            hz.push_back (h * f0 * ratio);
        return hz;
    }

    // The strongest line the input lacks, the input starting `late` samples
    // after the voice does (silence before it), which moves where it falls
    // against the analysis hop.
    inline Line spuriousLine (int n, double sampleRate, const std::vector<float>& in, float ratio, float formant, const std::vector<double>& expectedHz, int late = 0)
    {
        std::vector<float> delayed ((size_t) late, 0.0f);
        delayed.insert (delayed.end(), in.begin(), in.end());
        ShifterVoice v (n, (float) sampleRate);
        const auto out = voice::run (v, delayed, ratio, formant);
        return strongestForeignLine (out, 2 * n + late, sampleRate, expectedHz);
    }

    // Where the voice's spectra have edges, as input frequencies (Hz): bin 0
    // and the top bin of the frame, the last bin that sounds at the ratio, the
    // 700 and 1000 Hz ends of the low/high band crossover, and the eight
    // segment edges of the formant envelope's smoothing (every N/16 bins); with
    // the timbre side open also the bins that read the envelope across those
    // segment edges (k F on one). A frame bin k holds the input frequency
    // k sr / N at and above ratio 1 and k sr / (r N) below, where the analysis
    // reads r N samples stretched over the frame.
    inline std::vector<double> edgeBins (int n, double sampleRate, float ratio, float formant)
    {
        const int half = n / 2;
        const double binHz = sampleRate / n;
        std::vector<double> bins = { 0.0, 1.0, (double) half - 1.0, std::floor (half * std::min (ratio, 1.0f / ratio)) - 1.0 };
        for (double hz : { 700.0, 1000.0 })
            bins.push_back (std::floor (hz / binHz));
        for (int s = 1; s < 8; ++s)
        {
            bins.push_back (s * half / 8.0);
            if (formant != 1.0f)
                bins.push_back (s * half / 8.0 / formant);
        }
        return bins;
    }

    // A sine swept across the bins around every edge of edgeBins, in half-bin
    // steps up to 1.5 bins either side, kept where both it and its shifted
    // tone lie between 20 Hz and 0.45 of the sample rate. sineLine gives a
    // sine's strongest line beyond its own.
    inline std::vector<double> sinesAcrossEdges (int n, double sampleRate, float ratio, float formant)
    {
        constexpr double lowestHz = 20.0, highestShare = 0.45;
        const double binHz = (sampleRate / n) / std::min (ratio, 1.0f);
        std::vector<double> hz;
        for (double edge : edgeBins (n, sampleRate, ratio, formant))
            for (double step = -1.5; step <= 1.5; step += 0.5)
            {
                const double f = (edge + step) * binHz;
                if (f >= lowestHz && f * ratio >= lowestHz && f <= highestShare * sampleRate && f * ratio <= highestShare * sampleRate)
                    hz.push_back (f);
            }
        std::sort (hz.begin(), hz.end());
        hz.erase (std::unique (hz.begin(), hz.end(), [] (double a, double b)
                               { return std::abs (a - b) < 1e-6; }),
                  hz.end());
        return hz;
    }

    inline Line sineLine (int n, double sampleRate, double hz, float ratio, float formant, double seconds = 1.0)
    {
        const auto in = signals::sine (samplesOf (seconds, sampleRate), hz, sampleRate, 0.5f);
        return spuriousLine (n, sampleRate, in, ratio, formant, { hz * ratio });
    }
}
