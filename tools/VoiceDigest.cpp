// tarvendale-voice-digest: runs ShifterVoice over a fixed set of signals and
// ratio scripts (steady ratios, jumps, glides, formant factors, the length
// floors, odd input, mono and stereo, every frame size) and prints one hash of
// each output, so a change meant to keep the sound bit for bit can be checked
// against a build from before it.
//
// Usage: tarvendale-voice-digest [--save DIR] [--against DIR]
//   --save DIR     also writes each case's output as raw float32 to DIR
//   --against DIR  compares each case's output with one saved earlier and
//                  prints the worst difference before the odd input, and
//                  that relative to the output's RMS there

#include "shifter/ShiftUnits.h"
#include "shifter/ShifterVoice.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    constexpr double seconds = 1.5; // of audio per case
    constexpr double oddInputAt = 1.3; // seconds: where the non-finite and huge samples come

    // "Timbre on" as the bench plays it: the formant factor 4 semitones off the ratio.
    constexpr float timbreSemitones = 4.0f;

    struct Rate
    {
        double sampleRate;
        int frameSize;
    };
    const Rate rates[] = { { 44100.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 } };

    // What one frame gets: the ratios, and whether to reset before it.
    struct Control
    {
        float ratio = 1.0f;
        float formant = 1.0f;
        bool reset = false;
        int channels = 2;
    };

    struct Script
    {
        const char* name;
        std::function<Control (double t)> at; // t in seconds
    };

    float semis (float s) { return std::exp (s * shiftUnits::semitoneFactor); }

    Control steady (float ratio, float formant = 1.0f)
    {
        Control c;
        c.ratio = ratio;
        c.formant = formant;
        return c;
    }

    const std::vector<Script>& scripts()
    {
        static const std::vector<Script> all = {
            { "ratio1", [] (double)
              { return steady (1.0f); } },
            { "ratio1-mono", [] (double)
              { auto c = steady (1.0f); c.channels = 1; return c; } },
            { "up7", [] (double)
              { return steady (semis (7.0f)); } },
            { "up7-timbre", [] (double)
              { return steady (semis (7.0f), semis (7.0f + timbreSemitones)); } },
            { "down5-formant", [] (double)
              { return steady (semis (-5.0f), 0.8f); } },
            { "up12-formant2", [] (double)
              { return steady (2.0f, 2.0f); } },
            { "floorHigh", [] (double)
              { return steady (20.0f); } },
            { "floorLow", [] (double)
              { return steady (0.03f, 1.3f); } },
            { "clamped", [] (double t)
              { return steady (t < 0.5 ? 200.0f : (t < 1.0 ? 0.0f : 1.0f), t < 0.7 ? -3.0f : 0.0f); } },
            { "nan", [] (double t)
              { return steady (t < 0.4 ? std::numeric_limits<float>::quiet_NaN() : 1.3f, std::numeric_limits<float>::quiet_NaN()); } },
            { "jumps",
              [] (double t)
              {
                  static const float steps[] = { 1.0f, 1.5f, 0.7f, 1.0f, 2.3f, 0.45f, 1.2f, 0.9f, 1.0f, 3.0f };
                  const float r = steps[std::min ((int) (t / 0.15), 9)];
                  return steady (r, r);
              } },
            { "jumps-mono",
              [] (double t)
              {
                  static const float steps[] = { 0.8f, 1.0f, 1.9f, 0.6f, 1.0f };
                  auto c = steady (steps[std::min ((int) (t / 0.3), 4)]);
                  c.channels = 1;
                  return c;
              } },
            { "glideUp", [] (double t)
              { return steady ((float) std::exp (std::log (0.5) + t / seconds * std::log (4.0))); } },
            { "glideDown-timbre", [] (double t)
              { const float r = (float) std::exp (std::log (2.5) - t / seconds * std::log (5.0)); return steady (r, r * semis (timbreSemitones)); } },
            { "glideAcrossOne", [] (double t)
              { return steady ((float) (0.9 + 0.2 * t / seconds)); } },
            { "vibrato", [] (double t)
              { return steady ((float) (1.2 * (1.0 + 0.03 * std::sin (2.0 * signals::twoPi * t))), 1.0f); } },
            { "fastGlide", [] (double t)
              { return steady ((float) std::exp (std::sin (signals::twoPi * t) * 1.2)); } },
            { "excursion", [] (double t)
              { return steady (t > 0.3 && t < 0.6 ? semis (3.0f) : 1.0f); } },
            { "resetAndChannels",
              [] (double t)
              {
                  auto c = steady (t < 0.5 ? 1.0f : semis (5.0f), semis (2.0f));
                  c.reset = std::abs (t - 0.75) < 1e-9 || std::abs (t - 1.0) < 1e-9;
                  c.channels = t > 0.9 && t < 1.2 ? 1 : 2;
                  return c;
              } },
        };
        return all;
    }

    // Stereo input: a harmonic tone on the left, a noisy chirp on the right,
    // with a burst of non-finite and huge samples late on.
    void makeInput (double sr, int numSamples, std::vector<float>& left, std::vector<float>& right)
    {
        left = signals::harmonicTone (numSamples, 196.0, sr, 12);
        right = signals::chirp (numSamples, 150.0, 6000.0, sr, 0.3f);
        const auto noise = signals::noise (numSamples, 7u, 0.02f);
        for (int i = 0; i < numSamples; ++i)
        {
            left[(size_t) i] += noise[(size_t) i];
            right[(size_t) i] += (i / (int) (sr * 0.1)) % 3 == 0 ? 0.0f : noise[(size_t) i];
        }
        const int odd = (int) (sr * oddInputAt);
        left[(size_t) odd] = std::numeric_limits<float>::infinity();
        right[(size_t) odd + 1] = std::numeric_limits<float>::quiet_NaN();
        left[(size_t) odd + 100] = 1e12f;
    }

    std::uint64_t fnv (const std::vector<float>& data)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (float x : data)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
        return h;
    }

    std::vector<float> render (const Rate& rate, const Script& script)
    {
        const int numSamples = (int) (rate.sampleRate * seconds);
        std::vector<float> left, right;
        makeInput (rate.sampleRate, numSamples, left, right);

        ShifterVoice voice (rate.frameSize, (float) rate.sampleRate);
        std::vector<float> out (2 * (size_t) numSamples, 0.0f);
        for (int i = 0; i < numSamples; ++i)
        {
            const Control c = script.at ((double) i / rate.sampleRate);
            if (c.reset)
                voice.reset();
            const float in[2] = { left[(size_t) i], right[(size_t) i] };
            voice.setRatios (c.ratio, c.formant);
            voice.processFrame (in, &out[2 * (size_t) i], c.channels);
        }
        return out;
    }
}

int main (int argc, char** argv)
{
    std::string saveDir, againstDir;
    for (int a = 1; a + 1 < argc; a += 2)
    {
        if (std::strcmp (argv[a], "--save") == 0)
            saveDir = argv[a + 1];
        else if (std::strcmp (argv[a], "--against") == 0)
            againstDir = argv[a + 1];
    }

    std::uint64_t total = 0;
    for (const auto& rate : rates)
        for (const auto& script : scripts())
        {
            const auto out = render (rate, script);
            const auto h = fnv (out);
            total = total * 31u + h;
            const std::string name = std::to_string (rate.frameSize) + "-" + script.name;
            std::printf ("%016llx  %s", (unsigned long long) h, name.c_str());

            const std::string file = name + ".f32";
            if (! saveDir.empty())
                if (auto* f = std::fopen ((saveDir + "/" + file).c_str(), "wb"))
                {
                    std::fwrite (out.data(), sizeof (float), out.size(), f);
                    std::fclose (f);
                }
            if (! againstDir.empty())
            {
                std::vector<float> ref (out.size(), 0.0f);
                if (auto* f = std::fopen ((againstDir + "/" + file).c_str(), "rb"))
                {
                    const size_t got = std::fread (ref.data(), sizeof (float), ref.size(), f);
                    std::fclose (f);
                    const size_t clean = std::min (got, 2 * (size_t) (rate.sampleRate * oddInputAt));
                    double sumSquares = 0.0, worst = 0.0;
                    for (size_t i = 0; i < clean; ++i)
                    {
                        sumSquares += (double) ref[i] * ref[i];
                        worst = std::max (worst, (double) std::abs (ref[i] - out[i]));
                    }
                    const double rms = clean > 0 ? std::sqrt (sumSquares / (double) clean) : 0.0;
                    std::printf ("  worst %.3g, rms %.3g (%.3g)", worst, rms, rms > 0.0 ? worst / rms : 0.0);
                }
            }
            std::printf ("\n");
        }
    std::printf ("%016llx  all\n", (unsigned long long) total);
    return 0;
}
