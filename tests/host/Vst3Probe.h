#pragma once

// Questions put straight to a hosted VST3 plug-in through its own interfaces,
// where JUCE's VST3 host has no call of its own. The plug-in must be a VST3
// instance.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Vst3Probe
{
    // The names in the plug-in's first program list, as a VST3 host or
    // validator reads them from its unit information; nothing if it has none.
    std::optional<juce::StringArray> programNames (juce::AudioPluginInstance& plugin);
}
