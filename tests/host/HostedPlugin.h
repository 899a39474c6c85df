#pragma once

// One built plug-in file (the VST3 bundle or the VST2 .so) loaded through JUCE's
// own hosting code, as a host would load it, with the few steps the host-level
// tests repeat: prepare with a channel layout, set parameters by ID, render a
// signal with MIDI in blocks, and let the message loop deliver what the plug-in
// posts to it (the VST3 latency and parameter notifications arrive that way).
// Everything here runs on the test's main thread, which is JUCE's message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

enum class PluginFormatKind
{
    vst3,
    vst2
};

class HostedPlugin
{
public:
    using Channels = std::vector<std::vector<float>>;

    struct MidiEvent
    {
        int sample = 0; // position in the rendered signal, in samples
        juce::MidiMessage message;
    };

    //==============================================================================
    // The file the build made for this format (paths come from CMake).
    static juce::File builtFile (PluginFormatKind kind);
    static const char* formatName (PluginFormatKind kind);

    // Loads the built file of this format; on failure isLoaded() is false and
    // error() says why (a missing file names the target to build).
    explicit HostedPlugin (PluginFormatKind kind);
    ~HostedPlugin();

    bool isLoaded() const { return instance != nullptr; }
    const juce::String& error() const { return loadError; }
    const juce::PluginDescription& description() const { return pluginDescription; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    //==============================================================================
    // Sets mono or stereo in and out and prepares. False if the plug-in refuses
    // the layout. A VST3 host hears of the new latency later, through the
    // message loop: see waitForLatency.
    bool prepare (double sampleRate, int blockSize, int numChannels = 2);

    // Runs the message loop until the host reports this latency, at most
    // messageTimeLimitMs; true if it does.
    bool waitForLatency (int samples);

    // The parameter with this ID, found by its index in the plug-in's creation
    // order (host-side parameter IDs are format specific).
    juce::AudioProcessorParameter& parameter (const char* parameterId);
    void setParameter (const char* parameterId, float normalisedValue);

    // Runs the input through the plug-in in blocks of the prepared size, the MIDI
    // events placed at their sample positions; `bypassed` uses the host's bypass.
    Channels render (const Channels& input, const std::vector<MidiEvent>& midi = {}, bool bypassed = false);

    // The plug-in's own saved state element, unwrapped from what the format's
    // host code adds around it; null if none is found.
    std::unique_ptr<juce::XmlElement> pluginState();

    // Lets JUCE's message loop run, so messages the plug-in posted are handled.
    static void runMessageLoop (int milliseconds);

    // Runs the message loop until `condition` holds, at most timeLimitMs;
    // returns whether it holds. What a plug-in posts usually arrives within a
    // few milliseconds; the limit only bounds a fault.
    static constexpr int messageTimeLimitMs = 5000;
    static bool runMessageLoopUntil (const std::function<bool()>& condition, int timeLimitMs = messageTimeLimitMs);

private:
    PluginFormatKind kind;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription pluginDescription;
    juce::String loadError;
    int preparedBlockSize = 0;
};
