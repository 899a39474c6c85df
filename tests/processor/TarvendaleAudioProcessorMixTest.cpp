// The mixer between 0 and 1, and the two channels of a stereo layout kept
// apart, through the whole processor.

#include "processor/ProcessorHarness.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using juce::MidiMessage;
    using Channels = ProcessorHarness::Channels;

    constexpr double rate = 44100.0;

    // The mixed sample is formed from the same float products either way; a
    // fused multiply-add may round the last bit differently.
    constexpr float mixTolerance = 1e-6f;

    // At ratio 1 the wet signal is the dry one, N samples late and a few
    // percent louder, in phase: their levels add. Out of phase they would not.
    constexpr double coherentSumDb = 0.5;

    // One tone's share of another's channel when the channels are kept apart:
    // the shifter's leakage between partials is far lower.
    constexpr double crossTalkDb = -40.0;

    // Wheel settings: range index 4 spans +-12 semitones, so 0.5 + s / 24 is s.
    constexpr float rangeOf24 = 0.8f;
    float wheelAt (float semitones) { return 0.5f + semitones / 24.0f; }

    // How the voices are made to run: a Multi-mode note (its wheel centred, so
    // the note alone sets the ratio) or Single mode with the pitch wheel off
    // centre. Either keeps the dry crossfade out, so mix alone weighs the paths.
    struct Setting
    {
        const char* what;
        bool multi;
        int note; // Multi mode: the held note
        float semitones; // Single mode: the pitch wheel's shift
    };

    void apply (ProcessorHarness& h, const Setting& s, float mix)
    {
        h.setNormalised (ParameterIds::mixerPar, mix);
        h.setNormalised (ParameterIds::midiOptions, s.multi ? 0.0f : 1.0f);
        h.setNormalised (ParameterIds::mainRange, rangeOf24);
        h.setNormalised (ParameterIds::mainWheelPar, s.multi ? 0.5f : wheelAt (s.semitones));
        h.processor.prepareToPlay (rate, ProcessorHarness::blockSize);
        if (s.multi)
            h.sendMidi ({ MidiMessage::noteOn (1, s.note, (juce::uint8) 100) });
    }

    Channels run (const Setting& s, float mix, const Channels& input)
    {
        ProcessorHarness h (rate);
        apply (h, s, mix);
        return h.processChannels (input);
    }

    Channels stereoInput (int numSamples)
    {
        return { signals::harmonicTone (numSamples, 220.0, rate, 6),
                 signals::sine (numSamples, 330.0, rate, 0.4f) };
    }
}

TEST (TarvendaleAudioProcessorMix, MixWeighsDryAndWetLinearly)
{
    // The same input through mix 0 (the delayed dry path alone) and mix 1 (the
    // wet path alone) gives the two paths; any mix m in between must give
    // (1 - m) x dry + m x wet, sample by sample, on both channels.
    const Setting settings[] = {
        { "Multi, note 60: ratio 1", true, 60, 0.0f },
        { "Multi, note 67", true, 67, 0.0f },
        { "Single, wheel -5 st", false, 60, -5.0f },
    };
    const float mixes[] = { 0.25f, 0.5f, 0.75f };
    const auto input = stereoInput (3 * 2048 + 700);

    for (const auto& s : settings)
    {
        const auto dry = run (s, 0.0f, input);
        const auto wet = run (s, 1.0f, input);
        for (float m : mixes)
        {
            SCOPED_TRACE (testing::Message() << s.what << ", mix " << m);
            const auto mixed = run (s, m, input);
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < input[0].size(); ++i)
                    ASSERT_NEAR (mixed[ch][i], (1.0f - m) * dry[ch][i] + m * wet[ch][i], mixTolerance)
                        << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (TarvendaleAudioProcessorMix, AtRatioOneWetAndDryAddInPhase)
{
    // A Multi-mode note 60 shifts by nothing: the wet signal is the dry one in
    // phase, so a mixed level is the weighted sum of the two levels.
    const Setting unshifted { "Multi, note 60", true, 60, 0.0f };
    const auto input = stereoInput (6 * 2048);
    const int start = 3 * 2048, length = 3 * 2048; // the note's level ramp is over
    const auto level = [&] (const Channels& x)
    { return audio::rms (x[0], start, length); };

    const double dry = level (run (unshifted, 0.0f, input));
    const double wet = level (run (unshifted, 1.0f, input));
    ASSERT_GT (wet, 0.5 * dry) << "the voice sounds";

    for (float m : { 0.25f, 0.5f, 0.75f })
    {
        SCOPED_TRACE (m);
        const double mixed = level (run (unshifted, m, input));
        EXPECT_NEAR (audio::toDb (mixed / ((1.0 - m) * dry + m * wet)), 0.0, coherentSumDb);
    }
}

TEST (TarvendaleAudioProcessorMix, StereoChannelsStayApart)
{
    // Different tones left and right: each output channel carries its own
    // input's tone (shifted or not), and none of the other's.
    struct Case
    {
        const char* what;
        float mix;
        float semitones;
    };
    const Case cases[] = { { "dry", 0.0f, 0.0f }, { "wet +7 st", 1.0f, 7.0f }, { "wet -5 st", 1.0f, -5.0f } };
    const double hz[] = { 300.0, 470.0 };
    const int numSamples = (int) rate;
    const Channels input = { signals::sine (numSamples, hz[0], rate), signals::sine (numSamples, hz[1], rate) };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = run ({ c.what, false, 60, c.semitones }, c.mix, input);
        const double ratio = std::pow (2.0, c.semitones / 12.0);
        const int start = numSamples / 2, length = numSamples / 2;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (testing::Message() << "channel " << ch);
            const double own = audio::toneLevel (out[ch], start, length, hz[ch] * ratio, rate);
            const double other = audio::toneLevel (out[ch], start, length, hz[1 - ch] * ratio, rate);
            EXPECT_GT (own, 0.25);
            EXPECT_LT (audio::toDb (other / own), crossTalkDb);
        }
    }
}

TEST (TarvendaleAudioProcessorMix, StereoDryPathDelaysEachChannelByItself)
{
    // mix 0 and the bypass: each channel is its own input N samples late.
    const int n = 3 * 2048;
    const Channels input = { signals::noise (n, 21), signals::noise (n, 22) };

    for (bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "mix 0");
        ProcessorHarness h (rate);
        h.setNormalised (ParameterIds::mixerPar, 0.0f);
        h.setNormalised (ParameterIds::mainWheelPar, 0.7f);
        h.processor.prepareToPlay (rate, ProcessorHarness::blockSize);
        const auto out = h.processChannels (input, 300, bypassed);

        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float expected = i < h.latency() ? 0.0f : input[ch][(size_t) (i - h.latency())];
                ASSERT_EQ (out[ch][(size_t) i], expected) << "channel " << ch << ", sample " << i;
            }
    }
}

TEST (TarvendaleAudioProcessorMix, StereoInputLevelCountsEachChannelOnce)
{
    // 100 x the mean absolute sample over samples and channels, at most 1.
    struct Case
    {
        float left, right;
    };
    const Case cases[] = { { 0.002f, 0.004f }, { 0.004f, 0.0f }, { 0.0f, 0.003f }, { 0.02f, 0.0f } };
    constexpr int numSamples = 256;
    constexpr float levelTolerance = 1e-5f; // float sums of a few hundred samples

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.left << " / " << c.right);
        ProcessorHarness h (rate);
        h.processChannels ({ std::vector<float> (numSamples, c.left), std::vector<float> (numSamples, -c.right) });
        const float expected = std::min (100.0f * (c.left + c.right) / 2.0f, 1.0f);
        EXPECT_NEAR (h.processor.inputLevel.load(), expected, levelTolerance);
    }
}
