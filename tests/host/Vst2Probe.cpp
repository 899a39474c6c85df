#include "host/Vst2Probe.h"

// The VST2 interface as JUCE's host library sees it: Debian's fst through the
// host's stand-in header (processor/sdk-stand-ins/host), in JUCE's namespace
// for it. fst's own #warning notes are silenced for this file in CMake.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

namespace
{
    Vst2::AEffect& effectOf (juce::AudioPluginInstance& plugin)
    {
        return *static_cast<Vst2::AEffect*> (plugin.getPlatformSpecificData());
    }

    Vst2::VstSpeakerArrangement arrangementFor (const juce::AudioChannelSet& set)
    {
        Vst2::VstSpeakerArrangement arrangement {};
        arrangement.numChannels = set.size();
        if (set == juce::AudioChannelSet::mono())
            arrangement.type = Vst2::kSpeakerArrMono;
        else if (set == juce::AudioChannelSet::stereo())
            arrangement.type = Vst2::kSpeakerArrStereo;
        else if (set == juce::AudioChannelSet::createLCR())
            arrangement.type = Vst2::kSpeakerArr30Cine;
        else
            arrangement.type = Vst2::kSpeakerArr51;
        return arrangement;
    }
}

int Vst2Probe::effectVersion (juce::AudioPluginInstance& plugin)
{
    return effectOf (plugin).version;
}

bool Vst2Probe::acceptsLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto in = arrangementFor (input);
    auto out = arrangementFor (output);
    auto& effect = effectOf (plugin);
    return effect.dispatcher (&effect, Vst2::effSetSpeakerArrangement, 0, (Vst2::VstIntPtr) &in, &out, 0.0f) != 0;
}
