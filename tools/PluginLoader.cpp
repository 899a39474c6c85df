/*
 * Wraps JUCE's plug-in hosting: formatFor picks a format from the file's extension, load asks that
 * format for the file's plug-in types and creates the first one, and setChannels, parameter and
 * setParameter then configure and drive the instance. The format from formatFor is passed by
 * reference to load. Parameters are matched by position against ParameterIds::all rather than by
 * any host-side ID.
 */
#include "PluginLoader.h"

#include "processor/ParameterIds.h"

std::unique_ptr<juce::AudioPluginFormat> PluginLoader::formatFor (const juce::File& file)
{
    if (file.hasFileExtension ("vst3"))
        return std::make_unique<juce::VST3PluginFormat>();
    if (file.hasFileExtension ("so"))
        return std::make_unique<juce::VSTPluginFormat>();
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (juce::AudioPluginFormat& format, const juce::File& file,
                                                               double sampleRate, int blockSize,
                                                               juce::PluginDescription& description, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // A file can hold several types; only the first found is used.
    format.findAllTypesForFile (found, file.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in found in " + file.getFullPathName();
        return {};
    }

    // Copied to the caller before creation, so the description is filled even when creation fails
    // and error is set.
    description = *found.getFirst();
    return format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}

bool PluginLoader::setChannels (juce::AudioPluginInstance& plugin, int numChannels)
{
    // Any count other than 1 gives stereo, so 2 and 6 both ask for stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    // A single input bus and a single output bus with the same set.
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}

juce::AudioProcessorParameter* PluginLoader::parameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId)
{
    const auto& parameters = plugin.getParameters();
    // Assumes the plug-in's parameter i is ParameterIds::all[i]; the loop is bounded by both
    // counts, so an ID past either list returns null.
    for (int i = 0; i < ParameterIds::count && i < parameters.size(); ++i)
        if (parameterId == ParameterIds::all[(size_t) i])
            return parameters[i];
    return nullptr;
}

void PluginLoader::setParameter (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // Begin and end around the change, so the host sees one complete gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
