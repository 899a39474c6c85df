// What the shifter voice costs the audio thread.
//
// - One stereo voice over one second of 48 kHz audio, at pitch ratios from 0.5 to
//   4, with the formant shift off and on.
// - The bank's heavy cases: eight stereo voices at 48 kHz (+7 semitones) and at
//   192 kHz (+12 semitones).
// - The worst single processFrame call: most frames only copy samples, but every
//   hop one frame carries an analysis and a synthesis (the hop burst), which the
//   host's block has to absorb; and the worst 512-frame block call of eight
//   voices whose hops fall together.
// - The one-voice and eight-voice cases through frame calls and block calls.
//
// Counters: core_pct is the thread's CPU time over the audio's duration, in
// percent of one core; worst_us is the slowest frame seen and p9995_us the
// 99.95th percentile of the frames (the hop burst without the odd pre-emption by
// the OS), in microseconds, with sample_us, one sample period, for scale.

#include "shifter/ShiftUnits.h"
#include "shifter/ShifterVoice.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

    // "Timbre on": the timbre wheel 4 semitones from the pitch wheel, so the
    // formant factor is the pitch ratio times exp (4 k), never 1.
    constexpr float timbreOffsetSemitones = 4.0f;

    // Arguments carry ratios in thousandths: Google Benchmark takes integers.
    constexpr double argScale = 1000.0;

    constexpr int maxVoices = 8; // the bank's voice count
    constexpr double microsecondsPerSecond = 1.0e6;
    constexpr double percent = 100.0;

    // CPU time of this thread: other programs on the machine do not count.
    double threadCpuSeconds()
    {
        constexpr double nanosecondsPerSecond = 1.0e9;
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec / nanosecondsPerSecond;
    }

    // One second of stereo input: a harmonic tone on the left, a fifth above on
    // the right, both with a little noise so no bin is ever exactly silent.
    struct StereoSecond
    {
        explicit StereoSecond (double sampleRate)
        {
            constexpr double rootHz = 196.0, fifth = 1.5;
            constexpr int harmonics = 20;
            constexpr float noiseLevel = 0.01f;
            constexpr unsigned leftSeed = 1, rightSeed = 2;
            const int n = (int) sampleRate;
            left = signals::harmonicTone (n, rootHz, sampleRate, harmonics);
            right = signals::harmonicTone (n, rootHz * fifth, sampleRate, harmonics);
            const auto noiseLeft = signals::noise (n, leftSeed, noiseLevel), noiseRight = signals::noise (n, rightSeed, noiseLevel);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] += noiseLeft[(size_t) i];
                right[(size_t) i] += noiseRight[(size_t) i];
            }
        }

        int frames() const { return (int) left.size(); }

        std::vector<float> left, right;
    };

    struct Ratios
    {
        float pitch, formant;
    };

    Ratios ratiosFor (double pitchRatio, bool timbreOn)
    {
        const auto pitch = (float) pitchRatio;
        return { pitch, timbreOn ? pitch * std::exp (timbreOffsetSemitones * shiftUnits::semitoneFactor) : 1.0f };
    }

    Ratios ratiosForSemitones (float semitones, bool timbreOn)
    {
        // as the bank converts the wheels: R = exp (A k), F = exp (A k - B k)
        const float u = semitones * shiftUnits::semitoneFactor;
        const float timbreSemitones = semitones - timbreOffsetSemitones;
        return { std::exp (u), timbreOn ? std::exp (u - timbreSemitones * shiftUnits::semitoneFactor) : 1.0f };
    }

    std::vector<std::unique_ptr<ShifterVoice>> makeVoices (int numVoices, double sampleRate)
    {
        std::vector<std::unique_ptr<ShifterVoice>> voices;
        for (int v = 0; v < numVoices; ++v)
            voices.push_back (std::make_unique<ShifterVoice> (shiftUnits::frameSizeFor ((float) sampleRate), (float) sampleRate));
        return voices;
    }

    // One frame of the bank: every voice gets its ratios, runs, and is summed.
    void runFrame (std::vector<std::unique_ptr<ShifterVoice>>& voices, const float* in, Ratios ratios)
    {
        float out[2] = {}, sum[2] = {};
        for (auto& voice : voices)
        {
            voice->setRatios (ratios.pitch, ratios.formant);
            voice->processFrame (in, out, 2);
            sum[0] += out[0];
            sum[1] += out[1];
        }
        benchmark::DoNotOptimize (sum);
    }

    // A host block's worth of frames through the block call: the ratios as
    // per-frame arrays (as the bank hands them over), every voice's output
    // summed into the block.
    struct BlockRun
    {
        static constexpr int blockFrames = 512;

        explicit BlockRun (Ratios ratios)
            : pitch ((size_t) blockFrames, ratios.pitch), formant ((size_t) blockFrames, ratios.formant)
        {
        }

        void run (std::vector<std::unique_ptr<ShifterVoice>>& voices, const StereoSecond& input, int start, int count)
        {
            const float* in[2] = { input.left.data() + start, input.right.data() + start };
            float* out[2] = { voiceLeft.data(), voiceRight.data() };
            std::fill (sumLeft.begin(), sumLeft.begin() + count, 0.0f);
            std::fill (sumRight.begin(), sumRight.begin() + count, 0.0f);
            for (auto& voice : voices)
            {
                voice->processBlock (in, out, 2, count, pitch.data(), formant.data());
                for (int i = 0; i < count; ++i)
                {
                    sumLeft[(size_t) i] += voiceLeft[(size_t) i];
                    sumRight[(size_t) i] += voiceRight[(size_t) i];
                }
            }
            benchmark::DoNotOptimize (sumLeft.data());
            benchmark::DoNotOptimize (sumRight.data());
        }

        std::vector<float> pitch, formant;
        std::vector<float> voiceLeft = std::vector<float> (blockFrames), voiceRight = std::vector<float> (blockFrames);
        std::vector<float> sumLeft = std::vector<float> (blockFrames), sumRight = std::vector<float> (blockFrames);
    };

    // One second of audio, frame by frame (blockRun null) or in blocks.
    void runSecond (std::vector<std::unique_ptr<ShifterVoice>>& voices, const StereoSecond& input, Ratios ratios, BlockRun* blockRun)
    {
        if (blockRun != nullptr)
        {
            for (int start = 0; start < input.frames(); start += BlockRun::blockFrames)
                blockRun->run (voices, input, start, std::min (BlockRun::blockFrames, input.frames() - start));
            return;
        }

        for (int i = 0; i < input.frames(); ++i)
        {
            const float in[2] = { input.left[(size_t) i], input.right[(size_t) i] };
            runFrame (voices, in, ratios);
        }
    }

    void runVoices (benchmark::State& state, double sampleRate, int numVoices, Ratios ratios, bool blocks)
    {
        const StereoSecond input (sampleRate);
        auto voices = makeVoices (numVoices, sampleRate);
        BlockRun blockRun (ratios);
        BlockRun* const byBlock = blocks ? &blockRun : nullptr;
        runSecond (voices, input, ratios, byBlock); // past the onset: every bin running

        const double cpuStart = threadCpuSeconds();
        for (auto _ : state)
            runSecond (voices, input, ratios, byBlock);
        const double cpuSeconds = threadCpuSeconds() - cpuStart;

        constexpr double audioSecondsPerIteration = 1.0;
        state.counters["core_pct"] = percent * cpuSeconds / ((double) state.iterations() * audioSecondsPerIteration);
        state.SetItemsProcessed (state.iterations() * input.frames());
    }

    //==============================================================================
    // args: pitch ratio in thousandths, timbre off (0) or on (1), frame calls
    // (0) or block calls (1)
    void oneStereoVoice48k (benchmark::State& state)
    {
        constexpr double sampleRate = 48000.0;
        runVoices (state, sampleRate, 1, ratiosFor (state.range (0) / argScale, state.range (1) != 0), state.range (2) != 0);
    }

    // args: sample rate, pitch shift in semitones, timbre off (0) or on (1),
    // frame calls (0) or block calls (1)
    void eightStereoVoices (benchmark::State& state)
    {
        runVoices (state, (double) state.range (0), maxVoices, ratiosForSemitones ((float) state.range (1), state.range (2) != 0), state.range (3) != 0);
    }

    // args: sample rate, pitch ratio in thousandths, voices; timbre on, block
    // calls of 512 frames, every voice's hops falling on the same frames
    void worstBlock (benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        const auto sampleRate = (double) state.range (0);
        const auto ratios = ratiosFor (state.range (1) / argScale, true);
        const StereoSecond input (sampleRate);
        auto voices = makeVoices ((int) state.range (2), sampleRate);
        BlockRun blockRun (ratios);
        runSecond (voices, input, ratios, &blockRun);

        double worstSeconds = 0.0, totalSeconds = 0.0;
        int blocks = 0;
        for (auto _ : state)
            for (int start = 0; start + BlockRun::blockFrames <= input.frames(); start += BlockRun::blockFrames)
            {
                const auto begin = Clock::now();
                blockRun.run (voices, input, start, BlockRun::blockFrames);
                const double seconds = std::chrono::duration<double> (Clock::now() - begin).count();
                worstSeconds = std::max (worstSeconds, seconds);
                totalSeconds += seconds;
                ++blocks;
            }
        state.counters["worst_us"] = worstSeconds * microsecondsPerSecond;
        state.counters["mean_us"] = totalSeconds / std::max (blocks, 1) * microsecondsPerSecond;
        state.counters["block_us"] = microsecondsPerSecond * BlockRun::blockFrames / sampleRate;
    }

    // args: sample rate, pitch ratio in thousandths, voices; timbre on
    void worstFrame (benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        const auto sampleRate = (double) state.range (0);
        const auto ratios = ratiosFor (state.range (1) / argScale, true);
        const StereoSecond input (sampleRate);
        auto voices = makeVoices ((int) state.range (2), sampleRate);

        // a hop burst comes at least once in N / 8 frames (1024 at N = 8192), so
        // this percentile still lands on one
        constexpr double burstQuantile = 0.9995;
        std::vector<double> seconds ((size_t) input.frames());
        double worstSeconds = 0.0, burstSeconds = 0.0;
        for (auto _ : state)
        {
            for (int i = 0; i < input.frames(); ++i)
            {
                const float in[2] = { input.left[(size_t) i], input.right[(size_t) i] };
                const auto start = Clock::now();
                runFrame (voices, in, ratios);
                seconds[(size_t) i] = std::chrono::duration<double> (Clock::now() - start).count();
            }
            const auto burst = seconds.begin() + (std::ptrdiff_t) (burstQuantile * (double) seconds.size());
            std::nth_element (seconds.begin(), burst, seconds.end());
            burstSeconds = std::max (burstSeconds, *burst);
            worstSeconds = std::max (worstSeconds, *std::max_element (burst, seconds.end()));
        }
        state.counters["worst_us"] = worstSeconds * microsecondsPerSecond;
        state.counters["p9995_us"] = burstSeconds * microsecondsPerSecond;
        state.counters["sample_us"] = microsecondsPerSecond / sampleRate;
    }
}

BENCHMARK (oneStereoVoice48k)
    ->Name ("ShifterVoice/oneStereo48k")
    ->ArgNames ({ "ratio_x1000", "timbre", "block" })
    ->ArgsProduct ({ { 500, 750, 1000, 1500, 2000, 4000 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (eightStereoVoices)
    ->Name ("ShifterVoice/eightStereo")
    ->ArgNames ({ "rate", "semitones", "timbre", "block" })
    ->ArgsProduct ({ { 48000 }, { 7 }, { 1 }, { 0, 1 } })
    ->ArgsProduct ({ { 192000 }, { 12 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (worstBlock)
    ->Name ("ShifterVoice/worstBlock")
    ->ArgNames ({ "rate", "ratio_x1000", "voices" })
    ->Args ({ 48000, 1498, maxVoices }) // +7 semitones
    ->Args ({ 192000, 2000, maxVoices }) // +12 semitones
    ->Unit (benchmark::kMillisecond);

BENCHMARK (worstFrame)
    ->Name ("ShifterVoice/worstFrame")
    ->ArgNames ({ "rate", "ratio_x1000", "voices" })
    ->ArgsProduct ({ { 48000, 96000, 192000 }, { 500, 1000, 2000 }, { 1 } })
    ->Args ({ 48000, 1498, maxVoices }) // +7 semitones
    ->Args ({ 192000, 2000, maxVoices }) // +12 semitones
    ->Unit (benchmark::kMillisecond);
