/*
 * Loads one built plug-in file through JUCE's hosting code and drives it the way the host-level
 * tests need. The constructor picks the format from the file and creates an instance; on failure
 * it leaves a reason in loadError instead of throwing. prepare must run before render, because
 * render cuts its input into blocks of the size prepare stored. pluginState strips the format's
 * own container to reach the plug-in's XML, and the message-loop helpers deliver what the plug-in
 * posts to the test thread.
 */
#include "host/HostedPlugin.h"

#include "support/RealInput.h"
#include "tools/PluginLoader.h"

#include <algorithm>

namespace
{
    // Sample rate and block size handed to the plug-in when it is created;
    // every test prepares it again with its own.
    constexpr double creationSampleRate = 44100.0;
    constexpr int creationBlockSize = 512;

    // JUCE's binary XML wrapping starts with this number, little-endian.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    std::unique_ptr<juce::XmlElement> findBinaryXml (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        // Every offset is tried, and a match that fails to parse does not end the search. The
        // bound keeps the eight header bytes (magic and length) and at least one byte after them
        // inside the block.
        for (size_t i = 0; i + 8 < block.getSize(); ++i)
            if (juce::ByteOrder::littleEndianInt (bytes + i) == binaryXmlMagic)
                if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (block.getSize() - i)))
                    return xml;
        return {};
    }

}

//==============================================================================
juce::File HostedPlugin::builtFile (PluginFormatKind kind)
{
    return juce::File (kind == PluginFormatKind::vst3 ? TARVENDALE_VST3_FILE : TARVENDALE_VST2_FILE);
}

const char* HostedPlugin::formatName (PluginFormatKind kind)
{
    return kind == PluginFormatKind::vst3 ? "VST3" : "VST2";
}

HostedPlugin::HostedPlugin (PluginFormatKind formatKind)
    : kind (formatKind), format (PluginLoader::formatFor (builtFile (formatKind)))
{
    const auto file = builtFile (kind);
    if (! file.exists())
    {
        loadError = juce::String (formatName (kind)) + " plug-in not found at " + file.getFullPathName() + " (build the Tarvendale_VST3 and Tarvendale_VST targets first)";
        return;
    }

    instance = PluginLoader::load (*format, file, creationSampleRate, creationBlockSize, pluginDescription, loadError);
    // The loader can fail without giving a reason, so a generic one keeps error() non-empty
    // whenever isLoaded() is false.
    if (instance == nullptr && loadError.isEmpty())
        loadError = "the plug-in in " + file.getFullPathName() + " failed to load";
}

HostedPlugin::~HostedPlugin()
{
    // A failed load leaves instance null, so only a loaded plug-in is released.
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
    // the VST3 module posts its last clean-up messages while it is unloaded
    runMessageLoop (0);
}

//==============================================================================
bool HostedPlugin::prepare (double sampleRate, int blockSize, int numChannels)
{
    // The instance is released before its buses change, so prepare can be called again on an
    // already prepared plug-in.
    instance->releaseResources();

    if (! PluginLoader::setChannels (*instance, numChannels))
        return false;

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    // render takes its block length from this value.
    preparedBlockSize = blockSize;
    return true;
}

bool HostedPlugin::waitForLatency (int samples)
{
    // The VST3 host takes a new latency from the restart request the plug-in
    // posts when it is prepared; the VST2 host has it at once.
    return runMessageLoopUntil ([this, samples]
                                { return instance->getLatencySamples() == samples; });
}

juce::AudioProcessorParameter& HostedPlugin::parameter (const char* parameterId)
{
    auto* found = PluginLoader::parameter (*instance, parameterId);
    jassert (found != nullptr);
    return *found;
}

void HostedPlugin::setParameter (const char* parameterId, float normalisedValue)
{
    PluginLoader::setParameter (parameter (parameterId), normalisedValue);
}

HostedPlugin::Channels HostedPlugin::render (const Channels& input, const std::vector<MidiEvent>& midi, bool bypassed)
{
    const auto numChannels = (int) input.size();
    const auto numSamples = numChannels > 0 ? (int) input[0].size() : 0;
    Channels output ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    // The buffer has at least as many channels as the plug-in outputs, so mono input to a stereo
    // plug-in still has room. The extra channels start cleared and are not copied out.
    const auto bufferChannels = std::max (numChannels, instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (bufferChannels, preparedBlockSize);
    juce::MidiBuffer midiBuffer;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);
        // The allocation is kept, and only the last block is shorter. For example, 1000 samples in
        // blocks of 441 run as 441, 441 and 118.
        buffer.setSize (bufferChannels, length, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, length);

        midiBuffer.clear();
        // Events are moved to offsets within their block. With blocks of 441, an event at sample
        // 500 lands at offset 59 of the second block. Events at or past the signal's end are never
        // sent.
        for (const auto& event : midi)
            if (event.sample >= start && event.sample < start + length)
                midiBuffer.addEvent (event.message, event.sample - start);

        if (bypassed)
            instance->processBlockBypassed (buffer, midiBuffer);
        else
            instance->processBlock (buffer, midiBuffer);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (buffer.getReadPointer (ch), length, output[(size_t) ch].data() + start);
    }
    return output;
}

std::unique_ptr<juce::XmlElement> HostedPlugin::pluginState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    if (kind == PluginFormatKind::vst2)
        return findBinaryXml (state); // the plug-in's chunk sits inside an fxBank

    // JUCE's VST3 host keeps the component's state in base64 inside its own XML
    const auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // A missing outer XML or IComponent child yields null, just as a chunk without the magic
    // number does.
    const auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    juce::MemoryBlock componentState;
    // The decoded component state is the plug-in's chunk, which still carries JUCE's binary XML
    // header, so the same scan finds it.
    componentState.fromBase64Encoding (component->getAllSubText());
    return findBinaryXml (componentState);
}

void HostedPlugin::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool HostedPlugin::runMessageLoopUntil (const std::function<bool()>& condition, int timeLimitMs)
{
    // The condition is checked while messages are dispatched, for at most the time limit.
    return RealInput::settleUntil (condition, timeLimitMs);
}
