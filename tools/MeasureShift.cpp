// tarvendale-measure: prints the shifter's sound figures as tables, so a change
// to the voice is judged by numbers. Usage: tarvendale-measure [property...]
// with properties realign, chord, delay, holes, level, lines (default: all).

#include "support/ShiftMeasures.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    const std::vector<double> chordHz = { 130.81, 164.81, 196.00 }; // C3, E3, G3

    void realign()
    {
        std::printf ("\n# realign: worst mix level (dB vs input) from 500 ms after the return; deepest wet dip (dB)\n");
        std::printf ("%6s %6s %6s %6s %7s %9s %9s\n", "rate", "N", "Hz", "st", "glide", "mix", "wetDip");
        for (double sr : { 48000.0, 192000.0 })
            for (double hz : { 150.0, 1000.0, 5000.0 })
                for (float st : { 3.0f, -3.0f, 7.0f, -7.0f, 12.0f, -12.0f })
                    for (double glide : { 0.0, 0.2 })
                    {
                        const int n = sr > 96000.0 ? 8192 : 2048;
                        const auto r = measure::realignment (n, sr, hz, st, glide);
                        std::printf ("%6.0f %6d %6.0f %6.1f %7.2f %9.2f %9.2f\n", sr, n, hz, st, glide, r.worstMixDb, r.deepestWetDb);
                    }
    }

    void chord()
    {
        std::printf ("\n# chord C3-E3-G3, 4 harmonics: worst fundamental level SD (dB), worst pitch error (cents)\n");
        std::printf ("%6s %6s %8s %8s\n", "N", "st", "sdDb", "cents");
        const auto dry = measure::chordSteadiness (2048, 48000.0, 0.0f, chordHz);
        std::printf ("%6d %6.1f %8.2f %8.2f\n", 2048, 0.0, dry.worstLevelSdDb, dry.worstCents);
        for (float st : { 3.0f, 7.0f, 12.0f, -5.0f, -12.0f })
        {
            const auto c = measure::chordSteadiness (2048, 48000.0, st, chordHz);
            std::printf ("%6d %6.1f %8.2f %8.2f\n", 2048, st, c.worstLevelSdDb, c.worstCents);
        }
    }

    void delay()
    {
        std::printf ("\n# delay of bursts and clicks beyond N: mean and worst (ms)\n");
        std::printf ("%6s %6s %8s %8s %8s %8s %8s\n", "rate", "N", "ratio", "tone", "worst", "click", "worst");
        for (double sr : { 48000.0, 96000.0, 192000.0 })
            for (float st : { -24.0f, -12.0f, -5.0f, 0.0f, 3.0f, 7.0f, 12.0f, 24.0f })
            {
                const int n = sr > 96000.0 ? 8192 : (sr > 48000.0 ? 4096 : 2048);
                const float ratio = voice::ratioFromSemitones (st);
                const auto t = measure::delay (n, sr, ratio, false);
                const auto c = measure::delay (n, sr, ratio, true);
                std::printf ("%6.0f %6d %8.3f %8.2f %8.2f %8.2f %8.2f\n", sr, n, ratio, t.meanMs, t.worstMs, c.meanMs, c.worstMs);
            }
    }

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
        std::printf ("# noise, jumps every 40 ms: lowest and highest 20 ms level against the mean (dB)\n");
        const std::pair<float, float> pairs[] = { { 1.0f, 1.5f }, { 0.7f, 1.4f }, { 0.5f, 2.0f }, { 1.0f, 1.06f } };
        for (int n : { 2048, 8192 })
            for (const auto& p : pairs)
            {
                const auto r = measure::noiseThroughJumps (n, 48000.0, p.first, p.second);
                std::printf ("%6d %6.2f %6.2f %8.2f %8.2f\n", n, p.first, p.second, r.lowestDb, r.highestDb);
            }
    }

    void level()
    {
        std::printf ("\n# steady levels: white and pink noise vs ratio 1; 220 Hz tone vs input (dB)\n");
        std::printf ("%6s %8s %8s %8s %8s\n", "N", "ratio", "white", "pink", "tone");
        for (int n : { 2048, 8192 })
            for (float ratio : { 0.25f, 0.5f, 0.6f, 0.8f, 1.25f, 1.5f, 2.0f, 4.0f, 8.0f, 12.0f })
                std::printf ("%6d %8.3f %8.2f %8.2f %8.2f\n", n, ratio,
                             ratio >= 0.5f && ratio <= 2.0f ? measure::noiseLevelDb (n, 48000.0, ratio, false) : 0.0,
                             ratio >= 0.5f && ratio <= 2.0f ? measure::noiseLevelDb (n, 48000.0, ratio, true) : 0.0,
                             measure::toneLevelDb (n, 48000.0, ratio, 220.0));
    }

    void lines()
    {
        std::printf ("\n# strongest narrow line the input lacks (dBFS, Hz): voiced speech, timbre closed / open\n");
        std::printf ("%6s %6s %9s %9s %9s %9s\n", "rate", "st", "closed", "Hz", "open", "Hz");
        for (double sr : { 44100.0, 48000.0, 96000.0 })
            for (float st : { -12.0f, -5.0f, 3.0f, 7.0f, 12.0f })
            {
                const int n = sr > 48000.0 ? 4096 : 2048;
                const float ratio = voice::ratioFromSemitones (st);
                const auto in = measure::voicedSpeech (measure::samplesOf (1.5, sr), sr);
                const auto expected = measure::shiftedHarmonics (113.0, ratio, sr);
                const auto closed = measure::spuriousLine (n, sr, in, ratio, 1.0f, expected);
                const auto open = measure::spuriousLine (n, sr, in, ratio, ratio, expected);
                std::printf ("%6.0f %6.1f %9.1f %9.0f %9.1f %9.0f\n", sr, st, closed.levelDbfs, closed.hz, open.levelDbfs, open.hz);
            }
    }
}

int main (int argc, char** argv)
{
    const struct
    {
        const char* name;
        void (*run)();
    } properties[] = { { "realign", realign }, { "chord", chord }, { "delay", delay }, { "holes", holes }, { "level", level }, { "lines", lines } };

    for (const auto& p : properties)
    {
        bool wanted = argc < 2;
        for (int a = 1; a < argc; ++a)
            wanted = wanted || std::strcmp (argv[a], p.name) == 0;
        if (wanted)
        {
            p.run();
            std::fflush (stdout);
        }
    }
    return 0;
}
