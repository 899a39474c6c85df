// The host's save and restore through the built files: a state saved from one
// instance, loaded into a fresh one, gives the same parameters and the same audio.

#include "host/HostedPluginTest.h"

#include "processor/ParameterIds.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    // a saved normalised value comes back through a double attribute
    constexpr float restoreTolerance = 1.0e-6f;

    struct Setting
    {
        const char* id;
        float value; // normalised
    };

    // Away from every default; the range goes first, since a range change
    // rescales its wheel. Timbre on, so the formant path is part of the audio.
    constexpr Setting settings[] {
        { ParameterIds::mainRange, 0.8f },
        { ParameterIds::mainWheelPar, 0.625f },
        { ParameterIds::mainGravityPar, 0.9f },
        { ParameterIds::mainInertiaPar, 0.2f },
        { ParameterIds::mainSmoothPar, 0.3f },
        { ParameterIds::timbWheelPar, 0.35f },
        { ParameterIds::timbGravityPar, 0.7f },
        { ParameterIds::transSnap, 0.0f },
        { ParameterIds::mixerPar, 0.7f },
        { ParameterIds::toggleSize, 1.0f },
    };
}

TEST_P (HostedPluginTest, StateRestoresInAFreshInstanceWithIdenticalAudio)
{
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    for (const auto& s : settings)
        host->setParameter (s.id, s.value);
    const auto input = HostedPlugin::Channels { signals::chirp (24000, 100.0, 4000.0, sampleRate),
                                                signals::noise (24000, 5u, 0.3f) };
    host->render (input);
    const auto pluginHoldsSettings = [&]
    {
        const auto state = host->pluginState();
        return state != nullptr && std::all_of (std::begin (settings), std::end (settings), [&] (const Setting& s)
                                                { return std::abs (state->getDoubleAttribute (s.id, -1.0) - s.value) <= restoreTolerance; });
    };
    ASSERT_TRUE (HostedPlugin::runMessageLoopUntil (pluginHoldsSettings)) << "the plug-in never took the settings";

    juce::MemoryBlock state;
    host->plugin().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    HostedPlugin restored (GetParam());
    ASSERT_TRUE (restored.isLoaded()) << restored.error();
    restored.plugin().setStateInformation (state.getData(), (int) state.getSize());
    HostedPlugin::runMessageLoopUntil ([&]
                                       { return std::all_of (std::begin (settings), std::end (settings), [&] (const Setting& s)
                                                             { return std::abs (restored.parameter (s.id).getValue() - s.value) <= restoreTolerance; }); });

    for (auto* id : ParameterIds::all)
    {
        SCOPED_TRACE (id);
        EXPECT_NEAR (restored.parameter (id).getValue(), host->parameter (id).getValue(), restoreTolerance);
    }
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.id);
        EXPECT_NEAR (restored.parameter (s.id).getValue(), s.value, restoreTolerance);
    }

    // Both prepared alike: the same input must give the same samples.
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    ASSERT_TRUE (restored.prepare (sampleRate, blockSize));
    const auto expected = host->render (input);
    const auto actual = restored.render (input);
    for (size_t ch = 0; ch < expected.size(); ++ch)
        EXPECT_TRUE (expected[ch] == actual[ch]) << "channel " << ch;
}
