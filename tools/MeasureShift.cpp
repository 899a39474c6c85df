// tarvendale-measure: prints the shifter's sound figures as tables, so a change
// to the voice is judged by numbers. Usage: tarvendale-measure [property...]
// with properties realign, chord, delay, holes, sweep, sweepnative, level,
// lines, sinelines, linesoffset (default: all but the two sweeps, which run a
// few thousand glides and jumps, at 48 kHz and at each frame size's own rate,
// sinelines, which lists every sine of lines' sweep across the spectra's
// edges that leaves a line above -90 dBFS, and linesoffset, which runs lines'
// speech starting at eight places against the analysis hop); or trace (see
// below).
// Ratio 1 from the start is checked bit for bit by tarvendale-voice-digest.

#include "support/ShiftMeasures.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    // Measures the pitch shifter through the measure:: functions and prints each property as a
    // text table on stdout, one function per property, chosen by name in main. Most tables are
    // nested loops over rate, frame size, shift and tone that make one measure call per row. The
    // heavier ones (chord, sweep, sineLines, linesByOffset) first build a vector of cases, fill a
    // results vector of the same size on four threads, and print afterwards in case order, so the
    // output does not depend on thread timing. The trace command bypasses the table list and
    // prints one glide's levels.
    const std::vector<double> chordHz = { 130.81, 164.81, 196.00 }; // C3, E3, G3

    // The frame size of the line measures at each rate.
    int frameSizeAt (double sampleRate) { return sampleRate > 48000.0 ? 4096 : 2048; }

    // Runs run (i) for every i < count on four threads.
    void forEachOnFourThreads (size_t count, const std::function<void (size_t)>& run)
    {
        // Shared counter: each worker claims the next index with an atomic post-increment, so
        // every i below count runs exactly once, whichever thread takes it; run is called
        // concurrently and must only touch its own slot.
        std::atomic<size_t> next { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back ([&]
                                  {
                // A worker stops on the first claimed index at or past count; the counter can
                // overshoot count by up to four, which no one reads.
                for (size_t i = next++; i < count; i = next++)
                    run (i); });
        // The workers capture next, count and run by reference, so all must finish before this
        // frame returns.
        for (auto& w : workers)
            w.join();
    }

    // One row per rate, tone, shift and glide: 2 × 3 × 6 × 2 = 72 rows.
    void realign()
    {
        std::printf ("\n# realign: worst mix level (dB vs input) from 500 ms after the return; deepest wet dip (dB)\n");
        std::printf ("%6s %6s %6s %6s %7s %9s %9s\n", "rate", "N", "Hz", "st", "glide", "mix", "wetDip");
        for (double sr : { 48000.0, 192000.0 })
            for (double hz : { 150.0, 1000.0, 5000.0 })
                for (float st : { 3.0f, -3.0f, 7.0f, -7.0f, 12.0f, -12.0f })
                    for (double glide : { 0.0, 0.2 })
                    {
                        // Only 48 kHz and 192 kHz are swept here, so N is 2048 or 8192 and never
                        // 4096.
                        const int n = sr > 96000.0 ? 8192 : 2048;
                        const auto r = measure::realignment (n, sr, hz, st, glide);
                        std::printf ("%6.0f %6d %6.0f %6.1f %7.2f %9.2f %9.2f\n", sr, n, hz, st, glide, r.worstMixDb, r.deepestWetDb);
                    }
    }

    // Ninety-six cases (2 chords × 6 shifts × 8 offsets) are measured in parallel, then folded to
    // one row per chord and shift.
    void chord()
    {
        // The chords start at several offsets against the analysis hop (every
        // 32 samples of the hop's first 256), which moves each partial's phase
        // at the frames: the worst offset counts.
        const std::vector<double> dMajor = { 146.83, 185.00, 220.00 }; // D3, F#3, A3
        // dMajor is a local that outlives the threads, because forEachOnFourThreads joins before
        // chord returns, so keeping a pointer to it in each case is sound.
        const std::pair<const char*, const std::vector<double>*> chords[] = { { "C3", &chordHz }, { "D3", &dMajor } };
        const float shifts[] = { 0.0f, 3.0f, 7.0f, 12.0f, -5.0f, -12.0f };
        // Offsets 0, 32, … 224 samples: 8 steps of 32 span the hop's first 256 samples.
        constexpr int offsets = 8, offsetStep = 32;
        struct Case
        {
            const char* name;
            const std::vector<double>* notesHz;
            float st;
            int offset;
        };
        // Cases are pushed chord, then shift, then offset, so each chord and shift owns a run of 8
        // consecutive entries; the printing loop steps by offsets and relies on that order.
        std::vector<Case> cases;
        for (const auto& c : chords)
            for (float st : shifts)
                for (int o = 0; o < offsets; ++o)
                    cases.push_back ({ c.first, c.second, st, o * offsetStep });
        // Preallocated so each thread writes only results[i], with no locking.
        std::vector<measure::ChordSteadiness> results (cases.size());
        forEachOnFourThreads (cases.size(), [&] (size_t i)
                              { results[i] = measure::chordSteadiness (2048, 48000.0, cases[i].st, *cases[i].notesHz, 3.0, cases[i].offset); });

        std::printf ("\n# chords of three notes, 4 harmonics, N = 2048, 48 kHz: worst fundamental level SD (dB) at each input offset (samples),\n"
                     "# and over all offsets the worst SD, pitch error (cents) and level vs input (dB)\n");
        std::printf ("%6s %6s", "chord", "st");
        for (int o = 0; o < offsets; ++o)
            std::printf (" %6d", o * offsetStep);
        std::printf (" %8s %8s %8s\n", "sdDb", "cents", "lvlDb");
        for (size_t i = 0; i < cases.size(); i += offsets)
        {
            std::printf ("%6s %6.1f", cases[i].name, cases[i].st);
            // Built up from a default ChordSteadiness: SD and cents keep the maximum, while the
            // level keeps the value of largest magnitude with its sign, so -4 dB wins over +3 dB.
            measure::ChordSteadiness worst;
            for (int o = 0; o < offsets; ++o)
            {
                const auto& c = results[i + (size_t) o];
                std::printf (" %6.2f", c.worstLevelSdDb);
                worst.worstLevelSdDb = std::max (worst.worstLevelSdDb, c.worstLevelSdDb);
                worst.worstCents = std::max (worst.worstCents, c.worstCents);
                if (std::abs (c.worstLevelDb) > std::abs (worst.worstLevelDb))
                    worst.worstLevelDb = c.worstLevelDb;
            }
            std::printf (" %8.2f %8.2f %8.2f\n", worst.worstLevelSdDb, worst.worstCents, worst.worstLevelDb);
        }
    }

    // Three tables: fixed ratios per rate, Hann-gated bursts of a few frames, and ratios gliding
    // between two values.
    void delay()
    {
        std::printf ("\n# delay beyond N: mean and worst (ms) of 20 ms tone bursts and clicks; mean of 400 ms bursts\n");
        std::printf ("%6s %6s %8s %8s %8s %8s %8s %8s\n", "rate", "N", "ratio", "tone", "worst", "click", "worst", "long");
        constexpr double longBurstSeconds = 0.4, toneHz = 500.0;
        for (double sr : { 48000.0, 96000.0, 192000.0 })
            for (float st : { -24.0f, -12.0f, -5.0f, 0.0f, 3.0f, 7.0f, 12.0f, 24.0f, 43.0f })
            {
                // N follows the rate: 2048 at 48 kHz, 4096 at 96 kHz, 8192 at 192 kHz.
                const int n = sr > 96000.0 ? 8192 : (sr > 48000.0 ? 4096 : 2048);
                const float ratio = voice::ratioFromSemitones (st);
                // The same rate and ratio measured three ways: 20 ms tone bursts (false), clicks
                // (true), then 400 ms bursts at 500 Hz.
                const auto t = measure::delay (n, sr, ratio, false);
                const auto c = measure::delay (n, sr, ratio, true);
                const auto l = measure::delay (n, sr, ratio, false, toneHz, longBurstSeconds);
                std::printf ("%6.0f %6d %8.3f %8.2f %8.2f %8.2f %8.2f %8.2f\n", sr, n, ratio, t.meanMs, t.worstMs, c.meanMs, c.worstMs, l.meanMs);
            }

        std::printf ("\n# delay beyond N of Hann-gated tone bursts as long as a frame or a few, 48 kHz: mean (ms) per ratio\n");
        std::printf ("%6s %6s %6s", "N", "Hz", "ms");
        const float gatedRatios[] = { 0.5f, 0.75f, 1.5f, 2.0f, 4.0f };
        for (float ratio : gatedRatios)
            std::printf (" %8.3f", ratio);
        std::printf ("\n");
        // Twelve rows (2 frame sizes × 2 tones × 3 lengths), each with one mean per ratio of
        // gatedRatios.
        for (int n : { 2048, 8192 })
            for (double hz : { 500.0, 1000.0 })
                for (double seconds : { 0.04, 0.08, 0.16 })
                {
                    std::printf ("%6d %6.0f %6.0f", n, hz, seconds * 1000.0);
                    for (float ratio : gatedRatios)
                        std::printf (" %8.2f", measure::delay (n, 48000.0, ratio, false, hz, seconds).meanMs);
                    std::printf ("\n");
                }

        std::printf ("\n# delay beyond N while the ratio glides: worst burst and largest step between bursts (ms)\n");
        std::printf ("%6s %6s %8s %8s %8s %8s\n", "rate", "N", "from", "to", "worst", "step");
        // The last two pairs run 0.5 and 2.0 in both directions, so a difference between rising
        // and falling shows side by side.
        for (double sr : { 48000.0, 192000.0 })
            for (const auto& [from, to] : { std::pair { 0.25f, 0.5f }, std::pair { 0.5f, 0.9f }, std::pair { 0.9f, 1.1f }, std::pair { 1.1f, 2.0f }, std::pair { 2.0f, 4.0f }, std::pair { 0.5f, 2.0f }, std::pair { 2.0f, 0.5f } })
            {
                const int n = sr > 96000.0 ? 8192 : 2048;
                const auto g = measure::glideDelay (n, sr, from, to);
                std::printf ("%6.0f %6d %8.3f %8.3f %8.2f %8.2f\n", sr, n, from, to, g.worstMs, g.largestStepMs);
            }
    }

    // from and to are ratios and seconds is the glide's length; a length of 0 is a jump.
    void holes()
    {
        std::printf ("\n# glides and jumps: deepest dip below the lower steady level, highest rise above the higher (dB), zero run\n");
        std::printf ("%6s %6s %6s %6s %7s %8s %8s %5s\n", "N", "Hz", "from", "to", "sec", "dip", "rise", "zeros");
        struct Case
        {
            int n;
            double hz;
            float from, to;
            double seconds;
        };
        const Case cases[] = {
            { 8192, 1000.0, 2.0f, 0.5f, 0.1 },
            { 2048, 1000.0, 1.0f, 0.25f, 0.01 },
            { 8192, 1000.0, 1.0f, 0.25f, 0.01 },
            { 8192, 1000.0, 2.0f, 0.5f, 1.0 },
            { 2048, 1000.0, 0.71f, 0.75f, 0.3 },
            { 2048, 1000.0, 0.5f, 2.0f, 1.0 },
            { 2048, 150.0, 12.0f, 1.0f, 0.01 },
            { 2048, 1000.0, 4.0f, 0.25f, 0.0 },
            { 4096, 100.0, 0.25f, 4.0f, 2.0 },
            { 2048, 8000.0, 0.5f, 2.0f, 0.5 },
            { 8192, 150.0, 4.0f, 0.25f, 0.0 },
        };
        for (const auto& c : cases)
        {
            const auto h = measure::holes (c.n, 48000.0, c.hz, c.from, c.to, c.seconds);
            std::printf ("%6d %6.0f %6.2f %6.2f %7.3f %8.2f %8.2f %5d\n", c.n, c.hz, c.from, c.to, c.seconds, h.deepestDb, h.highestDb, h.longestZeroRun);
        }
        // These noise rows print under no header of their own: N, the two ratios, then lowest and
        // highest dB.
        std::printf ("# noise, jumps every 40 ms: lowest and highest 20 ms level against the mean (dB)\n");
        const std::pair<float, float> pairs[] = { { 1.0f, 1.5f }, { 0.7f, 1.4f }, { 0.5f, 2.0f }, { 1.0f, 1.06f } };
        for (int n : { 2048, 8192 })
            for (const auto& p : pairs)
            {
                const auto r = measure::noiseThroughJumps (n, 48000.0, p.first, p.second);
                std::printf ("%6d %6.2f %6.2f %8.2f %8.2f\n", n, p.first, p.second, r.lowestDb, r.highestDb);
            }
    }

    // The sample rate the plug-in runs frame size N at (the top of its band).
    double nativeRate (int n) { return n <= 2048 ? 48000.0 : (n <= 4096 ? 96000.0 : 192000.0); }

    // nativeRates only changes the rate the measure runs at; the case list is built with the 48
    // kHz limits either way, so both sweeps cover the same cases.
    void sweepAt (bool nativeRates)
    {
        // Every pair of ratios, every glide length, low, middle and high tones,
        // each frame size: prints the cases beyond the limits (a 20 ms window
        // more than 6 dB below the lower steady level or 3 dB above the higher,
        // two exact zeros in a row) and the worst figures. Output tones below
        // 50 Hz (where 20 ms is less than a period) or above 0.45 of the sample
        // rate are left out.
        constexpr double sampleRate = 48000.0;
        // Dip and rise limits in dB; a zero run above 1 (two exact zeros in a row) also fails.
        constexpr double maxDipDb = -6.0, maxRiseDb = 3.0;
        constexpr double lowestOutputHz = 50.0, highestOutputShare = 0.45;
        struct Case
        {
            int n;
            double hz;
            float from, to;
            double seconds;
        };
        std::vector<Case> cases;
        const float ratios[] = { 0.0625f, 0.25f, 0.5f, 0.71f, 1.0f, 1.06f, 1.5f, 2.0f, 4.0f, 12.0f };
        // Up to 3 × 3 × 10 × 9 × 6 cases before the output-range filter.
        for (int n : { 2048, 4096, 8192 })
            for (double hz : { 100.0, 1000.0, 8000.0 })
                for (float from : ratios)
                    for (float to : ratios)
                        for (double seconds : { 0.0, 0.01, 0.1, 0.3, 1.0, 2.0 })
                        {
                            // Output range of the glide, for example 100 Hz from 0.25 to 4 spans
                            // 25 to 400 Hz and is dropped because 25 < 50, and 8000 Hz at ratio 4
                            // reaches 32000 Hz, above 0.45 × 48000 = 21600, and is dropped too.
                            const double lowest = hz * std::min (from, to), highest = hz * std::max (from, to);
                            // from != to skips steady cases, which have no glide or jump to
                            // measure.
                            if (from != to && lowest >= lowestOutputHz && highest <= highestOutputShare * sampleRate)
                                cases.push_back ({ n, hz, from, to, seconds });
                        }

        std::vector<measure::Holes> results (cases.size());
        // With nativeRates, N picks the rate: 2048 runs at 48 kHz, 4096 at 96 kHz, 8192 at 192
        // kHz.
        forEachOnFourThreads (cases.size(), [&] (size_t i)
                              { results[i] = measure::holes (cases[i].n, nativeRates ? nativeRate (cases[i].n) : sampleRate, cases[i].hz, cases[i].from, cases[i].to, cases[i].seconds); });

        std::printf ("\n# sweep of %zu glides and jumps at %s: cases beyond -6 / +3 dB or with two zeros in a row\n", cases.size(),
                     nativeRates ? "each N's own rate (48, 96, 192 kHz)" : "48 kHz");
        std::printf ("%6s %6s %6s %6s %7s %8s %8s %5s\n", "N", "Hz", "from", "to", "sec", "dip", "rise", "zeros");
        // Accumulates over every case, passing or not, so the summary line shows the worst
        // overall, not only among failures.
        measure::Holes worst;
        int failing = 0;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            const auto& h = results[i];
            worst.deepestDb = std::min (worst.deepestDb, h.deepestDb);
            worst.highestDb = std::max (worst.highestDb, h.highestDb);
            worst.longestZeroRun = std::max (worst.longestZeroRun, h.longestZeroRun);
            // A single exact zero passes; only a run longer than 1 fails.
            if (h.deepestDb < maxDipDb || h.highestDb > maxRiseDb || h.longestZeroRun > 1)
            {
                ++failing;
                std::printf ("%6d %6.0f %6.3f %6.3f %7.3f %8.2f %8.2f %5d\n", c.n, c.hz, c.from, c.to, c.seconds, h.deepestDb, h.highestDb, h.longestZeroRun);
            }
        }
        std::printf ("# %d beyond the limits; worst dip %.2f dB, rise %.2f dB, zero run %d\n", failing, worst.deepestDb, worst.highestDb, worst.longestZeroRun);
    }

    void sweep() { sweepAt (false); }
    void sweepNative() { sweepAt (true); }

    // Three tables: steady noise and tone levels, the overshoot of a tone's onset, and the worst
    // tone level across the clamped range.
    void level()
    {
        std::printf ("\n# steady levels: white and pink noise vs ratio 1 (above 1: vs the part of the input that stays below\n"
                     "# Nyquist); 220 Hz tone vs input (dB)\n");
        std::printf ("%6s %8s %8s %8s %8s\n", "N", "ratio", "white", "pink", "tone");
        for (int n : { 2048, 8192 })
            for (float ratio : { 0.25f, 0.5f, 0.6f, 0.8f, 1.25f, 1.5f, 2.0f, 4.0f, 8.0f, 12.0f })
                std::printf ("%6d %8.3f %8.2f %8.2f %8.2f\n", n, ratio,
                             ratio >= 0.5f && ratio <= 2.0f ? measure::noiseLevelDb (n, 48000.0, ratio, false) : 0.0,
                             ratio >= 0.5f && ratio <= 2.0f ? measure::noiseLevelDb (n, 48000.0, ratio, true) : 0.0,
                             measure::toneLevelDb (n, 48000.0, ratio, 220.0));

        // A tone after silence: how far its first 200 ms stand above its
        // steady level.
        std::printf ("\n# tone onset after silence: highest 20 ms level of the first 200 ms above the steady level (dB)\n");
        std::printf ("%6s %8s %8s %8s\n", "N", "ratio", "Hz", "over");
        const struct
        {
            int n;
            float ratio;
            double hz;
        } onsets[] = { { 2048, 0.5f, 1000.0 }, { 2048, 0.7f, 300.0 }, { 2048, 1.5f, 3000.0 }, { 2048, 2.0f, 440.0 }, { 4096, 0.8f, 600.0 }, { 4096, 1.3f, 2000.0 }, { 8192, 0.5f, 220.0 }, { 8192, 1.25f, 150.0 } };
        for (const auto& o : onsets)
            std::printf ("%6d %8.3f %8.0f %8.2f\n", o.n, o.ratio, o.hz, measure::onsetOvershootDb (o.n, 48000.0, o.ratio, o.hz));

        // Tones across the clamped range, wherever the shifted tone is one a
        // 20 ms level can measure (60 Hz .. 0.45 of the sample rate): the one
        // furthest from the input's level, per frame size and ratio.
        constexpr double sampleRate = 48000.0, lowestHz = 60.0, highestShare = 0.45;
        std::printf ("\n# tone level across the clamped range: the furthest from the input's (dB) and its input Hz\n");
        std::printf ("%6s %8s %8s %8s\n", "N", "ratio", "level", "Hz");
        // Ratios far beyond the steady table's range, both down and up.
        const float ratios[] = { 0.005f, 0.02f, 0.0625f, 0.125f, 0.25f, 4.0f, 8.0f, 12.0f, 16.0f, 32.0f, 64.0f, 96.0f };
        const double tonesHz[] = { 100.0, 220.0, 1000.0, 4000.0, 12000.0, 20000.0 };
        for (int n : { 2048, 4096, 8192 })
            for (float ratio : ratios)
            {
                // Starts at 0 dB and 0 Hz, so a ratio for which no tone passed the filter would
                // print as zeros.
                double worst = 0.0, worstHz = 0.0;
                for (double hz : tonesHz)
                    if (hz * ratio >= lowestHz && hz * ratio <= highestShare * sampleRate && hz <= highestShare * sampleRate)
                    {
                        const double db = measure::toneLevelDb (n, sampleRate, ratio, hz);
                        // With >=, an equal magnitude moves the pick to the later, higher tone.
                        if (std::abs (db) >= std::abs (worst))
                            worst = db, worstHz = hz;
                    }
                std::printf ("%6d %8.3f %8.2f %8.0f\n", n, ratio, worst, worstHz);
            }
    }

    // Sines swept across the bins around every edge of the voice's spectra
    // (measure::sinesAcrossEdges), timbre closed and open: the worst line per
    // rate, shift and timbre, with the sine that made it; with `every`, each
    // sine whose line passes -90 dBFS too.
    void sineLines (bool every)
    {
        // Used only with every, to choose which single sines are listed.
        constexpr double limitDbfs = -90.0;
        struct Job
        {
            double sr;
            int n;
            float st;
            bool open;
            double hz;
        };
        std::vector<Job> jobs;
        const float shifts[] = { -12.0f, -5.0f, 3.0f, 7.0f, 12.0f };
        for (double sr : { 44100.0, 48000.0, 96000.0 })
            for (float st : shifts)
                for (bool open : { false, true })
                {
                    // N is 2048 at 44.1 and 48 kHz and 4096 at 96 kHz.
                    const int n = sr > 48000.0 ? 4096 : 2048;
                    const float ratio = voice::ratioFromSemitones (st);
                    // Open timbre passes the shift ratio as the second ratio and closed passes 1.
                    // Jobs are appended group by group (rate, shift, timbre), so each group is
                    // contiguous; a group whose edge list is empty adds no jobs and prints no row.
                    for (double hz : measure::sinesAcrossEdges (n, sr, ratio, open ? ratio : 1.0f))
                        jobs.push_back ({ sr, n, st, open, hz });
                }

        // the sine's frame bin (input Hz over the analysis bin width)
        const auto binOf = [] (const Job& j)
        { return j.hz * j.n / j.sr * std::min (voice::ratioFromSemitones (j.st), 1.0f); };

        // One slot per job, written only by the thread that runs that job.
        std::vector<measure::Line> found (jobs.size());
        forEachOnFourThreads (jobs.size(), [&] (size_t i)
                              {
            const float ratio = voice::ratioFromSemitones (jobs[i].st);
            found[i] = measure::sineLine (jobs[i].n, jobs[i].sr, jobs[i].hz, ratio, jobs[i].open ? ratio : 1.0f); });

        std::printf ("\n# %zu sines across the spectra's edges: strongest line the input lacks (dBFS, Hz), the sine (Hz, bin)\n", jobs.size());
        std::printf ("%6s %6s %6s %5s %9s %9s %9s %8s\n", "rate", "st", "timbre", "sines", "line", "Hz", "sineHz", "bin");
        for (size_t first = 0; first < jobs.size();)
        {
            size_t end = first, worst = first;
            // The group ends at the first job with a different rate, shift or timbre, which is
            // sound only because of the contiguous order above.
            for (; end < jobs.size() && jobs[end].sr == jobs[first].sr && jobs[end].st == jobs[first].st && jobs[end].open == jobs[first].open; ++end)
            {
                // Strict >, so of equal lines the first sine in the group is kept.
                if (found[end].levelDbfs > found[worst].levelDbfs)
                    worst = end;
                // With every, the qualifying sines print indented above their group's summary row.
                if (every && found[end].levelDbfs > limitDbfs)
                    std::printf ("  %6.0f %6.1f %6s %5s %9.1f %9.1f %9.1f %8.2f\n", jobs[end].sr, jobs[end].st, jobs[end].open ? "open" : "closed", "",
                                 found[end].levelDbfs, found[end].hz, jobs[end].hz, binOf (jobs[end]));
            }
            const auto& j = jobs[worst];
            // The bin column is the sine's input Hz times N over the rate, scaled down for
            // downward shifts: 1000 Hz at N = 2048, 48 kHz is bin 42.67, or 21.33 at -12 semitones
            // (ratio 0.5); upward shifts cap the scale at 1.
            std::printf ("%6.0f %6.1f %6s %5zu %9.1f %9.1f %9.1f %8.2f\n", j.sr, j.st, j.open ? "open" : "closed", end - first,
                         found[worst].levelDbfs, found[worst].hz, j.hz, binOf (j));
            first = end;
        }
    }

    void sineLinesEvery() { sineLines (true); }

    // Eighty jobs, 8 per rate, shift and timbre, laid out so each row is 8 consecutive jobs.
    void linesByOffset()
    {
        // The voiced speech of `lines`, starting k / 8 of an analysis hop
        // late for k = 0 .. 7: a line that comes and goes with where the
        // input falls against the hop shows under some offsets only.
        constexpr int offsets = 8;
        struct Job
        {
            double sr;
            float st;
            bool open;
            int late;
        };
        std::vector<Job> jobs;
        for (double sr : { 44100.0, 48000.0, 96000.0 })
            for (float st : { -12.0f, -5.0f, 3.0f, 7.0f, 12.0f })
                for (bool open : { false, true })
                    for (int k = 0; k < offsets; ++k)
                        jobs.push_back ({ sr, st, open, k * frameSizeAt (sr) / 8 / offsets });
        std::vector<measure::Line> found (jobs.size());
        forEachOnFourThreads (jobs.size(), [&] (size_t i)
                              {
            const auto& j = jobs[i];
            const float ratio = voice::ratioFromSemitones (j.st);
            // Each job builds its own 1.5 s input inside the thread, so jobs share no mutable
            // data.
            const auto in = measure::voicedSpeech (measure::samplesOf (1.5, j.sr), j.sr);
            found[i] = measure::spuriousLine (frameSizeAt (j.sr), j.sr, in, ratio, j.open ? ratio : 1.0f, measure::shiftedHarmonics (113.0, ratio, j.sr), j.late); });

        std::printf ("\n# strongest narrow line the input lacks (dBFS) in voiced speech starting k/8 of an analysis hop late; Hz of the worst\n");
        std::printf ("%6s %6s %6s", "rate", "st", "timbre");
        for (int k = 0; k < offsets; ++k)
            std::printf (" %6s%d", "k=", k);
        std::printf (" %8s\n", "Hz");
        // Steps by offsets over the job order above; each row shows the 8 offsets' levels and the
        // Hz of the strongest.
        for (size_t first = 0; first < jobs.size(); first += offsets)
        {
            const auto& j = jobs[first];
            std::printf ("%6.0f %6.1f %6s", j.sr, j.st, j.open ? "open" : "closed");
            size_t worst = first;
            for (size_t i = first; i < first + offsets; ++i)
            {
                std::printf (" %7.1f", found[i].levelDbfs);
                // Strict >, so on a tie the earliest offset's Hz is printed.
                worst = found[i].levelDbfs > found[worst].levelDbfs ? i : worst;
            }
            std::printf (" %8.0f\n", found[worst].hz);
        }
    }

    void lines()
    {
        std::printf ("\n# strongest narrow line the input lacks (dBFS, Hz): voiced speech, timbre closed / open\n");
        std::printf ("%6s %6s %9s %9s %9s %9s\n", "rate", "st", "closed", "Hz", "open", "Hz");
        for (double sr : { 44100.0, 48000.0, 96000.0 })
            for (float st : { -12.0f, -5.0f, 3.0f, 7.0f, 12.0f })
            {
                // Same frame sizes as sineLines, so the two tables line up by rate.
                const int n = sr > 48000.0 ? 4096 : 2048;
                const float ratio = voice::ratioFromSemitones (st);
                const auto in = measure::voicedSpeech (measure::samplesOf (1.5, sr), sr);
                // The harmonics expected after the shift, passed alike to the closed and open
                // measures.
                const auto expected = measure::shiftedHarmonics (113.0, ratio, sr);
                // Closed passes 1 as the second ratio and open passes the shift ratio, the same
                // convention as in sineLines.
                const auto closed = measure::spuriousLine (n, sr, in, ratio, 1.0f, expected);
                const auto open = measure::spuriousLine (n, sr, in, ratio, ratio, expected);
                std::printf ("%6.0f %6.1f %9.1f %9.0f %9.1f %9.0f\n", sr, st, closed.levelDbfs, closed.hz, open.levelDbfs, open.hz);
            }
        // Only the per-group summary rows; the full list of sines is the separate sinelines
        // property.
        sineLines (false);
    }

}

namespace
{
    // tarvendale-measure trace N Hz from to seconds [sampleRate]: one glide or
    // jump of `holes`, printed as the 20 ms levels (5 ms apart) around it,
    // relative to the lower steady level, to see where a hole opens.
    int trace (int argc, char** argv)
    {
        // argv[1] is "trace", so N, Hz, from, to and seconds are argv[2] to argv[6]; the rate is
        // optional.
        if (argc < 7)
        {
            std::fprintf (stderr, "usage: tarvendale-measure trace N Hz from to seconds [sampleRate]\n");
            return 1;
        }
        const int n = std::atoi (argv[2]);
        const double hz = std::atof (argv[3]), seconds = std::atof (argv[6]);
        const auto from = (float) std::atof (argv[4]), to = (float) std::atof (argv[5]);
        const double sampleRate = argc > 7 ? std::atof (argv[7]) : 48000.0;
        const auto t = measure::holesTrace (n, sampleRate, hz, from, to, seconds);
        // changeAt is in samples, for example 48000 at 48 kHz with N = 2048 prints 1000.0 ms,
        // delayed to 1042.7 ms.
        std::printf ("# change from %.1f ms (delayed by N: %.1f ms) for %.1f ms; lower steady level %.2f dB\n",
                     t.changeAt * 1000.0 / sampleRate, (t.changeAt + n) * 1000.0 / sampleRate, seconds * 1000.0, t.lowerDb);
        for (size_t i = 0; i < t.levelsDb.size(); ++i)
            std::printf ("%8.1f ms %8.2f\n", (t.firstWindow + (double) i * t.stride) * 1000.0 / sampleRate, t.levelsDb[i]);
        return 0;
    }
}

int main (int argc, char** argv)
{
    // trace is recognised only as the first argument and takes over the whole command line.
    if (argc > 1 && std::strcmp (argv[1], "trace") == 0)
        return trace (argc, argv);

    // Run order is this table's order, not the order of the arguments.
    const struct
    {
        const char* name;
        void (*run)();
    } properties[] = { { "realign", realign }, { "chord", chord }, { "delay", delay }, { "holes", holes }, { "sweep", sweep }, { "sweepnative", sweepNative }, { "level", level }, { "lines", lines }, { "sinelines", sineLinesEvery }, { "linesoffset", linesByOffset } };

    for (const auto& p : properties)
    {
        // With no arguments, every property runs except the two sweeps, sinelines and linesoffset.
        // With arguments, only names that match run; unknown names are ignored and a name given
        // twice still runs once.
        bool wanted = argc < 2 && p.run != sweep && p.run != sweepNative && p.run != sineLinesEvery && p.run != linesByOffset;
        for (int a = 1; a < argc; ++a)
            wanted = wanted || std::strcmp (argv[a], p.name) == 0;
        if (wanted)
        {
            p.run();
            // Flushed after each table so it appears before the next, possibly long, measure
            // starts.
            std::fflush (stdout);
        }
    }
    return 0;
}
