// Whole audio blocks through the processor: wheels, MIDI, the bank's voices,
// fades and mix, as a host runs them. Items are sample frames; a rate of
// 48000 items/s per voice set means real time on one core.

#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;

    // The parameter container's timers need JUCE's message system.
    void startJuceOnce()
    {
        static juce::ScopedJuceInitialiser_GUI juce;
    }

    // args: sample rate, number of Multi-mode notes (0 = Single mode, one voice)
    void processBlocks (benchmark::State& state)
    {
        startJuceOnce();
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
}

BENCHMARK (processBlocks)
    ->ArgNames ({ "rate", "notes" })
    ->Args ({ 48000, 0 })
    ->Args ({ 96000, 0 })
    ->Args ({ 48000, 8 })
    ->Args ({ 96000, 8 })
    ->Unit (benchmark::kMicrosecond);
