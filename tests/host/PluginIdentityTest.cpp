// What a host learns from the built files before any audio runs: identity,
// MIDI, parameters, channel layouts and latency.

#include "host/HostedPluginTest.h"
#include "host/Vst2Probe.h"
#include "host/Vst3Probe.h"

#include "processor/ParameterIds.h"

namespace
{
    // A host-side parameter value has passed through a float and, for VST3, a
    // double on the way back: it matches to float precision.
    constexpr float parameterTolerance = 1.0e-6f;

    // The plug-in code 'Tvdl': the VST2 unique ID.
    constexpr int pluginCode = ('T' << 24) | ('v' << 16) | ('d' << 8) | 'l';

    // A VST3 that can replace a VST2 plug-in has the component class ID that
    // VST2-to-VST3 migration expects: "VST", the VST2 unique ID, then the first
    // nine letters of the lower-cased name. JUCE's host reports the class ID
    // hashed (value = value * 31 + byte, over the 16 bytes).
    int expectedVst3ClassIdHash()
    {
        const unsigned char classId[16] { 'V', 'S', 'T', 'T', 'v', 'd', 'l', 't', 'a', 'r', 'v', 'e', 'n', 'd', 'a', 'l' };
        juce::uint32 hash = 0;
        for (auto byte : classId)
            hash = hash * 31 + byte;
        return (int) hash;
    }

    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float defaultValue; // normalised
    };

    // The host-visible parameter table, in the order hosts index it.
    constexpr ExpectedParameter expectedParameters[] {
        { ParameterIds::mainRange, "Pitch Range", 0.6f },
        { ParameterIds::timbRange, "Timbre Range", 0.6f },
        { ParameterIds::mainWheelPar, "Pitch", 0.5f },
        { ParameterIds::mainGravityPar, "Pitch Gravity", 0.5f },
        { ParameterIds::mainInertiaPar, "Pitch Inertia", 0.5f },
        { ParameterIds::mainSmoothPar, "Pitch Smooth", 0.0f },
        { ParameterIds::mainSnap, "Pitch Snap", 1.0f },
        { ParameterIds::timbWheelPar, "Timbre", 0.5f },
        { ParameterIds::timbGravityPar, "Timbre Gravity", 0.5f },
        { ParameterIds::timbInertiaPar, "Timbre Inertia", 0.5f },
        { ParameterIds::timbSmoothPar, "Timbre Smooth", 0.0f },
        { ParameterIds::timbSnap, "Timbre Snap", 1.0f },
        { ParameterIds::transSnap, "Transient Snap", 1.0f },
        { ParameterIds::mixerPar, "mixer", 1.0f },
        { ParameterIds::toggleSize, "Toggle Size", 0.0f },
        { ParameterIds::midiOptions, "Toggle MIDI", 1.0f },
    };

    constexpr int longestName = 100; // ask hosts for untruncated names
}

//==============================================================================
TEST_P (HostedPluginTest, ReportsNameMakerVersionAndCategory)
{
    const auto& d = host->description();
    EXPECT_EQ (d.name, "Tarvendale");
    EXPECT_EQ (host->plugin().getName(), "Tarvendale");
    EXPECT_EQ (d.manufacturerName, "Drovanel");
    // JUCE's VST2 client reports the version in a decimal code that its host
    // reads back with four places.
    EXPECT_EQ (d.version, isVst3() ? "5.3.1" : "5.3.1.0");
    EXPECT_FALSE (d.isInstrument);

    if (isVst3())
    {
        EXPECT_EQ (d.category, "Fx|Pitch Shift");
        EXPECT_EQ (d.deprecatedUid, expectedVst3ClassIdHash());
    }
    else
    {
        EXPECT_EQ (d.category, "Effect");
        EXPECT_EQ (d.uniqueId, pluginCode);
        EXPECT_EQ (Vst2Probe::effectVersion (host->plugin()), 0x50301);
    }
}

TEST_P (HostedPluginTest, TakesMidiInAndSendsNone)
{
    EXPECT_TRUE (host->plugin().acceptsMidi());
    EXPECT_FALSE (host->plugin().producesMidi());

    // After a block the host's MIDI buffer holds what the plug-in sent: nothing,
    // whatever came in.
    constexpr int blockSize = 256;
    ASSERT_TRUE (host->prepare (44100.0, blockSize));
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 12000), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 90), 20);
    midi.addEvent (juce::MidiMessage::noteOff (1, 72), 200);
    host->plugin().processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_P (HostedPluginTest, ListsTheSixteenParametersWithNamesAndDefaults)
{
    const auto& parameters = host->plugin().getParameters();
    ASSERT_GE (parameters.size(), ParameterIds::count);

    for (int i = 0; i < ParameterIds::count; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        const auto* p = parameters[i];
        EXPECT_EQ (p->getName (longestName), expected.name);
        EXPECT_NEAR (p->getValue(), expected.defaultValue, parameterTolerance);
        EXPECT_TRUE (p->isAutomatable());

        // VST2 has no notion of a default value; VST3 reports the plug-in's own.
        if (isVst3())
        {
            EXPECT_NEAR (p->getDefaultValue(), expected.defaultValue, parameterTolerance);
        }
    }

    // The plug-in adds no parameters of its own beyond the sixteen; VST3's
    // wrapper adds its bypass and hidden MIDI controller parameters after them.
    if (isVst3())
    {
        ASSERT_NE (host->plugin().getBypassParameter(), nullptr);
        EXPECT_GE (host->plugin().getBypassParameter()->getParameterIndex(), ParameterIds::count);
    }
    else
    {
        EXPECT_EQ (parameters.size(), ParameterIds::count);
    }
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* label;
        Set input, output;
        bool accepted;
    };
    const LayoutCase cases[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (isVst3())
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.input);
            layout.outputBuses.add (c.output);
            EXPECT_EQ (host->plugin().checkBusesLayoutSupported (layout), c.accepted);
        }
        else
        {
            // JUCE's VST2 host judges a layout by channel counts alone: put it
            // to the plug-in itself
            EXPECT_EQ (Vst2Probe::acceptsLayout (host->plugin(), c.input, c.output), c.accepted);
        }
    }
}

TEST_P (HostedPluginTest, ReportsLatencyBySampleRateAndFollowsNewPreparation)
{
    struct LatencyCase
    {
        double sampleRate;
        int latency; // the shifter's frame size at this rate
    };
    // Prepared in this order on one instance, so each step is a change.
    const LatencyCase cases[] {
        { 44100.0, 2048 },
        { 96000.0, 4096 },
        { 192000.0, 8192 },
        { 48000.0, 2048 },
        { 88200.0, 4096 },
    };

    constexpr int blockSize = 256;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        ASSERT_TRUE (host->prepare (c.sampleRate, blockSize));
        EXPECT_TRUE (host->waitForLatency (c.latency));
        EXPECT_EQ (host->plugin().getLatencySamples(), c.latency);
    }
}

// One instantiation for every HostedPluginTest case of this program.
INSTANTIATE_TEST_SUITE_P (BuiltFiles, HostedPluginTest,
                          testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2),
                          formatLabel);

// One program with a name: a VST3 validator rejects a program list whose
// program has none, and hosts would list an empty preset.
TEST_P (HostedPluginTest, ListsOneProgramNamedDefault)
{
    auto& plugin = host->plugin();

    if (isVst3())
    {
        // JUCE's VST3 host lists programs only behind a program-change
        // parameter, which a single program has not; ask the plug-in's units.
        const auto names = Vst3Probe::programNames (plugin);
        ASSERT_TRUE (names.has_value()) << "a program list";
        ASSERT_EQ (names->size(), 1);
        EXPECT_EQ ((*names)[0], "Default");
    }
    else
    {
        ASSERT_EQ (plugin.getNumPrograms(), 1);
        EXPECT_EQ (plugin.getCurrentProgram(), 0);
        EXPECT_EQ (plugin.getProgramName (0), "Default");
    }
}
