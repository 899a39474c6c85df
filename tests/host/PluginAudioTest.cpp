// Audio and MIDI through the built files: the dry paths, note pitches in both
// MIDI modes, pitch-bend, and a note released while the host bypasses.

#include "host/HostedPluginTest.h"

#include "processor/ParameterIds.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <cmath>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int latency = 2048; // the shifter's frame size at 44.1 kHz
    constexpr int blockSize = 441; // not a power of two, so blocks and frames do not line up
    constexpr double inputHz = 440.0;
    constexpr float inputAmplitude = 0.5f;

    // The pitch a shift of whole semitones must reach, in equal temperament.
    double shiftedHz (int semitones) { return inputHz * std::pow (2.0, semitones / 12.0); }

    // Pitch accuracy asked of a settled note.
    constexpr double pitchToleranceCents = 1.0;

    // A shifted voice keeps most of the input's level; well below means the
    // tone is missing.
    constexpr double minimumVoiceLevel = 0.5 * inputAmplitude;

    // With the mixer at 1 and a wheel off centre no dry signal is heard: the
    // shifted tones leak far less than this into the input's pitch.
    constexpr double maximumDryLevel = 0.02 * inputAmplitude;

    // Silence here is exact: no voice runs and the dry weight is zero.
    constexpr float silence = 0.0f;

    int seconds (double s) { return (int) (s * sampleRate); }

    HostedPlugin::Channels sineInput (int numChannels, int numSamples)
    {
        return HostedPlugin::Channels ((size_t) numChannels, signals::sine (numSamples, inputHz, sampleRate, inputAmplitude));
    }

    double peakOf (const HostedPlugin::Channels& signal, int start)
    {
        double p = 0.0;
        for (const auto& channel : signal)
            p = std::max (p, audio::peak (std::vector<float> (channel.begin() + start, channel.end())));
        return p;
    }

    HostedPlugin::MidiEvent noteOn (int note) { return { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }; }
    HostedPlugin::MidiEvent noteOff (int note) { return { 0, juce::MidiMessage::noteOff (1, note) }; }
}

//==============================================================================
TEST_P (HostedPluginTest, DryPathsGiveTheInputDelayedByTheLatencyBitForBit)
{
    struct DryCase
    {
        const char* label;
        int numChannels;
        bool bypassed; // else the mixer is at 0 (all dry)
    };
    const DryCase cases[] {
        { "mix 0, stereo", 2, false },
        { "mix 0, mono", 1, false },
        { "bypass, stereo", 2, true },
        { "bypass, mono", 1, true },
    };

    const auto numSamples = seconds (0.5);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HostedPlugin fresh (GetParam());
        ASSERT_TRUE (fresh.isLoaded()) << fresh.error();
        if (! c.bypassed)
            fresh.setParameter (ParameterIds::mixerPar, 0.0f);
        ASSERT_TRUE (fresh.prepare (sampleRate, blockSize, c.numChannels));
        ASSERT_TRUE (fresh.waitForLatency (latency)) << "reported " << fresh.plugin().getLatencySamples();

        HostedPlugin::Channels input;
        for (int ch = 0; ch < c.numChannels; ++ch)
            input.push_back (signals::noise (numSamples, 17u + (unsigned) ch));
        const auto output = fresh.render (input, {}, c.bypassed);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            const auto& in = input[(size_t) ch];
            const auto& out = output[(size_t) ch];
            int mismatches = 0;
            for (int i = 0; i < numSamples; ++i)
            {
                const float expected = i < latency ? 0.0f : in[(size_t) (i - latency)];
                mismatches += out[(size_t) i] != expected ? 1 : 0;
            }
            EXPECT_EQ (mismatches, 0) << "channel " << ch;
        }
    }
}

TEST_P (HostedPluginTest, SingleModeNoteSettlesOnItsPitch)
{
    // note 72 is twelve semitones above middle C; the default physics glides
    // there in under two seconds
    constexpr int note = 72;
    const auto expectedHz = shiftedHz (note - 60);
    const auto numSamples = seconds (3.5);
    const auto window = seconds (0.5);

    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    const auto output = host->render (sineInput (2, numSamples), { noteOn (note) });

    for (const auto& channel : output)
    {
        const auto start = numSamples - window;
        const auto hz = audio::dominantFrequency (channel, start, window, expectedHz, sampleRate);
        EXPECT_NEAR (audio::cents (hz, expectedHz), 0.0, pitchToleranceCents);
        EXPECT_GT (audio::toneLevel (channel, start, window, expectedHz, sampleRate), minimumVoiceLevel);
        EXPECT_LT (audio::toneLevel (channel, start, window, inputHz, sampleRate), maximumDryLevel);
    }
}

TEST_P (HostedPluginTest, MultiModeChordSoundsEachNoteAndSilenceWithoutNotes)
{
    host->setParameter (ParameterIds::midiOptions, 0.0f); // Multi mode, taken at preparation
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));

    const auto withoutNotes = host->render (sineInput (2, seconds (0.5)));
    EXPECT_EQ (peakOf (withoutNotes, 0), silence);

    const int chord[] { 62, 67, 72 };
    std::vector<HostedPlugin::MidiEvent> midi;
    for (auto note : chord)
        midi.push_back (noteOn (note));

    const auto numSamples = seconds (1.5);
    const auto window = seconds (0.75);
    const auto start = numSamples - window;
    const auto output = host->render (sineInput (2, numSamples), midi);

    for (auto note : chord)
    {
        SCOPED_TRACE (note);
        const auto expectedHz = shiftedHz (note - 60);
        for (const auto& channel : output)
        {
            const auto hz = audio::dominantFrequency (channel, start, window, expectedHz, sampleRate, 50.0);
            EXPECT_NEAR (audio::cents (hz, expectedHz), 0.0, pitchToleranceCents);
            EXPECT_GT (audio::toneLevel (channel, start, window, expectedHz, sampleRate), minimumVoiceLevel);
        }
    }
    EXPECT_LT (audio::toneLevel (output[0], start, window, inputHz, sampleRate), maximumDryLevel);
}

TEST_P (HostedPluginTest, PitchBendSetsThePitchWheelParameter)
{
    struct BendCase
    {
        int value; // 14-bit pitch-bend
        float expectedParameter; // value / 16383, so the centre lies just above 0.5
    };
    const BendCase cases[] {
        { 16383, 1.0f },
        { 0, 0.0f },
        { 8192, 0.50003052f },
        { 12000, 0.73246658f },
    };
    // a parameter that went through the host's float and double hops
    constexpr float bendTolerance = 1.0e-6f;

    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        host->render (sineInput (2, blockSize), { { 0, juce::MidiMessage::pitchWheel (1, c.value) } });

        // The plug-in's own value, from its saved state. JUCE's VST3 host passes
        // a plug-in's output parameter changes back to the plug-in's controller
        // but does not update its own parameter objects; its VST2 host does.
        const auto savedValue = [this]
        {
            const auto state = host->pluginState();
            return state != nullptr ? state->getDoubleAttribute (ParameterIds::mainWheelPar, -1.0) : -1.0;
        };
        HostedPlugin::runMessageLoopUntil ([&]
                                           { return std::abs (savedValue() - c.expectedParameter) <= bendTolerance && (isVst3() || std::abs (host->parameter (ParameterIds::mainWheelPar).getValue() - c.expectedParameter) <= bendTolerance); });
        EXPECT_NEAR (savedValue(), c.expectedParameter, bendTolerance);
        if (! isVst3())
        {
            EXPECT_NEAR (host->parameter (ParameterIds::mainWheelPar).getValue(), c.expectedParameter, bendTolerance);
        }
    }
}

TEST_P (HostedPluginTest, NoteReleasedDuringBypassFallsSilent)
{
    // A Multi-mode voice is held, the host bypasses the plug-in, the key is
    // released while bypassed, processing resumes: the release must not be lost,
    // whether it comes as a note-off or as a note-on of velocity 0 (which JUCE's
    // VST3 host turns into a note-off, and a VST2 host passes on as it is).
    constexpr int note = 72;
    struct BypassCase
    {
        const char* label;
        std::vector<HostedPlugin::MidiEvent> whileBypassed;
        bool soundsAfterwards;
    };
    const BypassCase cases[] {
        { "released while bypassed", { noteOff (note) }, false },
        { "released by a velocity-0 note-on", { { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 0) } }, false },
        { "still held", {}, true },
    };

    const auto expectedHz = shiftedHz (note - 60);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HostedPlugin fresh (GetParam());
        ASSERT_TRUE (fresh.isLoaded()) << fresh.error();
        fresh.setParameter (ParameterIds::midiOptions, 0.0f);
        ASSERT_TRUE (fresh.prepare (sampleRate, blockSize));

        fresh.render (sineInput (2, seconds (0.5)), { noteOn (note) });
        fresh.render (sineInput (2, seconds (0.2)), c.whileBypassed, true);

        // the release ramp (1/15 s) is long over after 0.2 s
        const auto numSamples = seconds (0.5);
        const auto tail = seconds (0.2);
        const auto after = fresh.render (sineInput (2, numSamples));

        if (c.soundsAfterwards)
        {
            EXPECT_GT (audio::toneLevel (after[0], numSamples - tail, tail, expectedHz, sampleRate), minimumVoiceLevel);
        }
        else
        {
            EXPECT_EQ (peakOf (after, numSamples - tail), silence);
        }
    }
}
