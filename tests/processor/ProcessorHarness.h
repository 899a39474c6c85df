#pragma once

// A TarvendaleAudioProcessor driven the way a host drives it: prepared at a
// rate, fed blocks of audio and MIDI, its parameters set through their
// normalised values. Used by the processor tests.

#include "processor/ParameterIds.h"
#include "processor/ShifterBank.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

struct ProcessorHarness
{
    TarvendaleAudioProcessor processor;

    explicit ProcessorHarness (double sampleRate = 44100.0, int numChannels = 2)
    {
        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            processor.setBusesLayout (mono);
        }
        if (sampleRate > 0.0)
            processor.prepareToPlay (sampleRate, blockSize);
    }

    static constexpr int blockSize = 512;

    //==============================================================================
    // Parameters

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.valueTreeState.getParameter (id); }
    float normalised (const char* id) { return parameter (id).getValue(); }
    float plain (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }
    void setNormalised (const char* id, float value) { parameter (id).setValueNotifyingHost (value); }
    void setPlain (const char* id, float value) { setNormalised (id, parameter (id).convertTo0to1 (value)); }

    //==============================================================================
    // Blocks

    // One block of MIDI and no audio: every event acts before the first sample.
    void sendMidi (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 0);
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        processor.processBlock (buffer, midi);
    }

    using Channels = std::vector<std::vector<float>>;

    // Runs one signal per channel through the processor in blocks of
    // `samplesPerBlock`; returns every output channel. Inputs must have equal
    // lengths, one per processor channel.
    Channels processChannels (const Channels& input, int samplesPerBlock = blockSize, bool bypassed = false)
    {
        const int numChannels = processor.getTotalNumOutputChannels();
        jassert ((int) input.size() == numChannels);
        const size_t numSamples = input.empty() ? 0 : input[0].size();
        Channels output ((size_t) numChannels);
        for (auto& channel : output)
            channel.reserve (numSamples);

        for (size_t start = 0; start < numSamples; start += (size_t) samplesPerBlock)
        {
            const int n = (int) std::min ((size_t) samplesPerBlock, numSamples - start);
            juce::AudioBuffer<float> buffer (numChannels, n);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);

            juce::MidiBuffer midi;
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                output[(size_t) ch].insert (output[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        }
        return output;
    }

    // Runs `input` through the processor on every channel in blocks of
    // `samplesPerBlock`; returns channel 0 of the output.
    std::vector<float> process (const std::vector<float>& input, int samplesPerBlock = blockSize, bool bypassed = false)
    {
        const Channels copies ((size_t) processor.getTotalNumOutputChannels(), input);
        return processChannels (copies, samplesPerBlock, bypassed)[0];
    }

    // Silence through the processor, e.g. to let wheels and ramps move.
    void run (int numSamples) { process (std::vector<float> ((size_t) numSamples, 0.0f)); }

    int latency() const { return processor.getLatencySamples(); }
};
