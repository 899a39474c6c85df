// Whole audio blocks through the processor: wheels, MIDI, the bank's voices,
// fades and mix, as a host runs them. Items are sample frames; a rate of
// 48000 items/s per voice set means real time on one core.
//
// The user's cost cases report core_pct: the share of one core that the
// processor takes to keep up with real time (100 = all of it). The worst-block
// case reports worst_ms, the longest 512-sample block in thread CPU time, so
// that another process taking the core does not count.

#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
    constexpr int blockSize = 512;

    // Wheel range index 4: 24 semitones, so the wheel spans -12 .. +12.
    constexpr float rangeIndex = 4.0f;
    constexpr float rangeSemitones = 24.0f;

    // Multi mode: eight notes around middle C (-3 .. +4 semitones), added to
    // the pitch wheel's shift.
    constexpr int numNotes = 8;
    constexpr int lowestNote = 57;

    // Blocks timed one by one in the worst-block case: 4.3 s at 48 kHz, so every
    // phase of the voices' hops comes round many times.
    constexpr int worstBlockRuns = 400;

    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    void setPlain (TarvendaleAudioProcessor& processor, const char* id, float value)
    {
        auto& parameter = *processor.valueTreeState.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // A processor prepared at `rate` with the timbre side open (timbre wheel at
    // the centre, so the formants stay where they were: F = R), the pitch wheel
    // at `semitones`, and in Multi mode its eight notes started in one block,
    // so the voices' hops line up.
    struct Session
    {
        TarvendaleAudioProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer noMidi;
        int64_t frame = 0;

        Session (double rate, bool multi, float semitones)
        {
            setPlain (processor, ParameterIds::mainRange, rangeIndex);
            setPlain (processor, ParameterIds::mainWheelPar, 0.5f + semitones / rangeSemitones);
            setPlain (processor, ParameterIds::toggleSize, 1.0f);
            setPlain (processor, ParameterIds::midiOptions, multi ? 0.0f : 1.0f);
            processor.prepareToPlay (rate, blockSize);

            juce::MidiBuffer notes;
            for (int n = 0; multi && n < numNotes; ++n)
                notes.addEvent (juce::MidiMessage::noteOn (1, lowestNote + n, (juce::uint8) 100), 0);
            fillInput();
            processor.processBlock (buffer, notes);
        }

        void fillInput()
        {
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                const auto x = 0.3f * (float) std::sin (0.0627 * (double) frame);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
        }

        void process()
        {
            processor.processBlock (buffer, noMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    // args: sample rate, number of Multi-mode notes (0 = Single mode, one voice)
    void processBlocks (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        const auto notes = (int) state.range (1);

        TarvendaleAudioProcessor processor;
        auto& parameters = processor.valueTreeState;
        parameters.getParameter (ParameterIds::midiOptions)->setValueNotifyingHost (notes > 0 ? 0.0f : 1.0f);
        parameters.getParameter (ParameterIds::mainWheelPar)->setValueNotifyingHost (0.7f);
        parameters.getParameter (ParameterIds::toggleSize)->setValueNotifyingHost (1.0f);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; n < notes; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * n, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);

        int64_t frame = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                const auto x = 0.3f * (float) std::sin (0.0627 * (double) frame);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            state.ResumeTiming();
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The user's cost: stereo, timbre on. args: sample rate, Multi mode (0/1),
    // pitch wheel in semitones.
    void userCost (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        Session session (rate, state.range (1) != 0, (float) state.range (2));

        double busySeconds = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            session.fillInput();
            state.ResumeTiming();
            const double start = threadSeconds();
            session.process();
            busySeconds += threadSeconds() - start;
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.SetItemsProcessed ((int64_t) frames);
        state.counters["core_pct"] = 100.0 * busySeconds / (frames / rate);
    }

    // The longest single block: eight Multi-mode voices at +7 semitones, 48 kHz.
    void worstBlock (benchmark::State& state)
    {
        constexpr double rate = 48000.0;
        constexpr float semitones = 7.0f;
        double worst = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            Session session (rate, true, semitones);
            state.ResumeTiming();
            for (int run = 0; run < worstBlockRuns; ++run)
            {
                session.fillInput();
                const double start = threadSeconds();
                session.process();
                worst = std::max (worst, threadSeconds() - start);
            }
        }
        state.counters["worst_ms"] = 1000.0 * worst;
    }
}

BENCHMARK (processBlocks)
    ->ArgNames ({ "rate", "notes" })
    ->Args ({ 48000, 0 })
    ->Args ({ 96000, 0 })
    ->Args ({ 48000, 8 })
    ->Args ({ 96000, 8 })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (userCost)
    ->ArgNames ({ "rate", "multi", "semitones" })
    ->Args ({ 48000, 1, 7 })
    ->Args ({ 192000, 1, 12 })
    ->Args ({ 48000, 0, 7 })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (worstBlock)->Iterations (3)->Unit (benchmark::kMillisecond);
