#pragma once

// Questions put straight to a hosted VST2 plug-in through its dispatcher, where
// JUCE's VST2 host has no call of its own. The plug-in must be a VST2 instance.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vst2Probe
{
    // The version field of the plug-in's AEffect.
    int effectVersion (juce::AudioPluginInstance& plugin);

    // Puts the input and output arrangement to the plug-in; true if it takes it.
    bool acceptsLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
}
