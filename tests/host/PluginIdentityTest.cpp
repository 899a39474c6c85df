// What a host learns from the built files before any audio runs: identity,
// MIDI, parameters, channel layouts and latency.

#include "host/HostedPluginTest.h"

#include "processor/ParameterIds.h"

namespace
{
    // A host-side parameter value has passed through a float and, for VST3, a
    // double on the way back: it matches to float precision.
    constexpr float parameterTolerance = 1.0e-6f;

    // VST3 packs its 4-character codes into the class ID; VST2 hosts see the
    // plug-in code itself as the unique ID.
    constexpr int pluginCode = ('T' << 24) | ('v' << 16) | ('d' << 8) | 'l';

    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float defaultValue;  // normalised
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

    constexpr int longestName = 100;  // ask hosts for untruncated names
}

//==============================================================================
TEST_P (HostedPluginTest, ReportsNameMakerVersionAndCategory)
{
    const auto& d = host->description();
    EXPECT_EQ (d.name, "Tarvendale");
    EXPECT_EQ (host->plugin().getName(), "Tarvendale");
    EXPECT_EQ (d.manufacturerName, "Drovanel");
    EXPECT_EQ (d.version, "5.3.1");
    EXPECT_FALSE (d.isInstrument);

    if (isVst3())
    {
        EXPECT_EQ (d.category, "Fx|Pitch Shift");
    }
    else
    {
        EXPECT_EQ (d.category, "Effect");
        EXPECT_EQ (d.uniqueId, pluginCode);
    }
}

TEST_P (HostedPluginTest, TakesMidiInAndSendsNone)
{
    EXPECT_TRUE (host->plugin().acceptsMidi());
    EXPECT_FALSE (host->plugin().producesMidi());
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
            EXPECT_NEAR (p->getDefaultValue(), expected.defaultValue, parameterTolerance);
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
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (host->plugin().checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST_P (HostedPluginTest, ReportsLatencyBySampleRateAndFollowsNewPreparation)
{
    struct LatencyCase
    {
        double sampleRate;
        int latency;  // the shifter's frame size at this rate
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
        EXPECT_EQ (host->plugin().getLatencySamples(), c.latency);
    }
}

// One instantiation for every HostedPluginTest case of this program.
INSTANTIATE_TEST_SUITE_P (BuiltFiles, HostedPluginTest,
                          testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2),
                          formatLabel);
