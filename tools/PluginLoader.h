#pragma once

// Loading a built plug-in file (a VST3 bundle or a VST2 .so) with JUCE's own
// hosting code, as a host loads it, and the few steps every caller repeats:
// the channel layout and parameters found by the plug-in's IDs. Shared by
// tarvendale-render and the host-level tests; message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginLoader
{
public:
    // The hosting format for a file by its name: VST3 for a .vst3 bundle,
    // VST2 for a .so file; null for anything else.
    static std::unique_ptr<juce::AudioPluginFormat> formatFor (const juce::File& file); // [message]

    // Creates the first plug-in that `format` finds in `file`, prepared for
    // this rate and block size; null with `error` saying why on failure.
    static std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::File& file,
                                                            double sampleRate, int blockSize,
                                                            juce::PluginDescription& description,
                                                            juce::String& error); // [message]

    // Mono or stereo in and out; false if the plug-in refuses the layout.
    static bool setChannels (juce::AudioPluginInstance& plugin, int numChannels); // [message]

    // The parameter with this ID, found by its index in the plug-in's creation
    // order (host-side parameter IDs are format specific); null if none.
    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId); // [message]

    // Sets a parameter as one complete gesture, as a host's automation does.
    static void setParameter (juce::AudioProcessorParameter& parameter, float normalisedValue); // [message]
};
