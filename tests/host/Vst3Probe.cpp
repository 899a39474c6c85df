/*
 * Reads the names of a hosted VST3 plug-in's first program list. JUCE's extensions visitor hands
 * over the plug-in's component, which is queried for its unit information. The result is nothing
 * if there is no component, no unit information or no program list, and an empty array when the
 * list holds zero programs.
 */
#include "host/Vst3Probe.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
    // The plug-in's component, as JUCE's host hands it to an extensions visitor.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

        Steinberg::Vst::IComponent* component = nullptr;
    };

    juce::String fromString128 (const Steinberg::Vst::String128 text)
    {
        // String128 holds zero-terminated UTF-16 text, so it is read up to the first zero.
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }
}

std::optional<juce::StringArray> Vst3Probe::programNames (juce::AudioPluginInstance& plugin)
{
    ComponentFinder finder;
    plugin.getExtensions (finder);
    if (finder.component == nullptr)
        return std::nullopt;

    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk || units == nullptr)
        return std::nullopt;

    std::optional<juce::StringArray> names;
    Steinberg::Vst::ProgramListInfo list {};
    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
    {
        names.emplace();
        for (Steinberg::int32 i = 0; i < list.programCount; ++i)
        {
            // Zeroed, so a getProgramName that writes nothing adds an empty name and the array
            // keeps one entry per program index.
            Steinberg::Vst::String128 name {};
            units->getProgramName (list.id, i, name);
            names->add (fromString128 (name));
        }
    }

    // Gives back the reference that the successful queryInterface added. This happens on both
    // paths, with or without a list.
    units->release();
    return names;
}
