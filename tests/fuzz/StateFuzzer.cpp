// libFuzzer target for the saved-state restore: any bytes a host may hand back
// (damaged, truncated, hostile) must neither crash the processor nor leave a
// parameter or the audio non-finite. Each input gets a fresh, prepared
// processor, so a run depends on its input alone.

#include "processor/TarvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double toneHz = 220.0;
    constexpr float toneAmplitude = 0.5f;

    // Aborting is how a libFuzzer target reports a finding.
    void fail (const char* what)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }

    void fillWithTone (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, toneAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * i / sampleRate));
    }

    void checkParameters (const juce::AudioProcessor& processor)
    {
        for (const auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                fail ("a restored parameter is outside 0..1");
        }
    }

    void checkAudio (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    fail ("the output after a restore is not finite");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The parameter container needs JUCE's message system. It is started once
    // and never shut down: at exit JUCE's own statics are already gone.
    static const bool juceStarted = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (juceStarted);

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    TarvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    processor.setStateInformation (data, (int) size);
    checkParameters (processor);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        fillWithTone (buffer);
        processor.processBlock (buffer, midi);
        checkAudio (buffer);
    }

    // a restored state must save again
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() == 0)
        fail ("the restored state does not save");
    return 0;
}
