/*
 * Drives the processor through ProcessorHarness and checks its audio path. Preparing for a sample
 * rate sets the latency, both dry delay lines and the wheels' rate factor. With the mixer at zero,
 * or in bypass, the output must equal the input shifted by exactly the latency. The dry crossfade
 * and the fade-in follow fixed per-sample slopes. Bad rates, odd buffer shapes and non-finite
 * samples or parameter values must leave the output finite or silent. Each test builds its own
 * harness, and settings read at preparation are set before prepareToPlay is called again.
 */
#include "processor/ProcessorHarness.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using juce::MidiMessage;

    // After a burst of bad samples the voices are back within a hop or two;
    // their phases differ from an undisturbed run, their level hardly.
    constexpr double recoveredLevelDb = 1.0;

    // The input level sums a few hundred float magnitudes: a few ulps of 1.
    constexpr float levelTolerance = 1e-6f;

    // The fade and crossfade ramps add 5/sr or 20/sr per sample in float: each
    // addition to a value near 1 rounds by up to 6e-8, about 0.1 % of a 5e-5 step.
    constexpr float rampTolerance = 2e-3f;

    // Returns false at the first NaN or infinity; an empty vector passes.
    bool allFinite (const std::vector<float>& x)
    {
        for (float v : x)
            if (! std::isfinite (v))
                return false;
        return true;
    }

    // Exact comparison, so any residue of the effect, however small, fails it; -0.0f compares
    // equal to zero and passes, and so does an empty vector.
    bool allZero (const std::vector<float>& x)
    {
        for (float v : x)
            if (v != 0.0f)
                return false;
        return true;
    }

    // `input` delayed by n samples, zeros first.
    std::vector<float> delayed (const std::vector<float>& input, int n)
    {
        std::vector<float> out (input.size(), 0.0f);
        // For n = 2 and input {a, b, c, d} the result is {0, 0, a, b}; an n at or past the size
        // leaves all zeros.
        for (size_t i = (size_t) n; i < input.size(); ++i)
            out[i] = input[i - (size_t) n];
        return out;
    }
}

// Rates up to 48000 get a 2048-sample latency, rates above that up to 96000 get 4096, and rates
// above that get 8192; the 48001 and 96001 cases pin the two boundaries, and 8000 shows 2048 is
// also the floor. The rate factor is 44100 / rate rounded through float, which is why EXPECT_EQ
// can compare it exactly.
TEST (TarvendaleAudioProcessorAudio, PreparationPicksTheFrameSizeAndReportsIt)
{
    struct Case
    {
        double rate;
        int latency;
        double rateFactor;
    };
    const Case cases[] = {
        { 44100.0, 2048, 1.0 },
        { 48000.0, 2048, 0.918749988079071 },
        { 48001.0, 4096, (double) (float) (44100.0 / 48001.0) },
        { 96000.0, 4096, 0.4593749940395355 },
        { 96001.0, 8192, (double) (float) (44100.0 / 96001.0) },
        { 192000.0, 8192, (double) (float) (44100.0 / 192000.0) },
        { 8000.0, 2048, (double) (float) (44100.0 / 8000.0) },
    };

    // Rate 0 leaves the processor unprepared, and the loop then re-prepares one processor at each
    // rate in turn, so every case also checks that a change of rate resizes both delays.
    ProcessorHarness h (0.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        h.processor.prepareToPlay (c.rate, 256);
        EXPECT_EQ (h.latency(), c.latency);
        EXPECT_EQ (h.processor.dryDelay[0].length, c.latency);
        EXPECT_EQ (h.processor.dryDelay[1].length, c.latency);
        EXPECT_EQ (h.processor.mainWheel.rateFactor, c.rateFactor);
        EXPECT_EQ (h.processor.timbWheel.rateFactor, c.rateFactor);
        // The processor keeps the rate as float, so 96001.0 is compared after the same rounding.
        EXPECT_EQ (h.processor.sampleRate, (float) c.rate);
    }
}

// A note and a second of audio first put state in place, so that preparation has something to
// clear.
TEST (TarvendaleAudioProcessorAudio, PreparationClearsNotesAndCrossfadeButKeepsTransposition)
{
    ProcessorHarness h;
    auto& p = h.processor;
    // At centre in Single mode the dry crossfade has started after a second, which makes the later
    // check that dryMix returns to 0 meaningful.
    h.run (44100);
    ASSERT_GT (p.dryMix, 0.0f);
    h.sendMidi ({ MidiMessage::noteOn (1, 72, (juce::uint8) 100) });
    // An arbitrary fade-in value that preparation must leave untouched.
    p.fadeInGain = 0.25f;

    p.prepareToPlay (48000.0, 512);

    for (bool lit : p.keyDown)
        EXPECT_FALSE (lit);
    for (const auto& slot : p.noteSlots)
        EXPECT_FALSE (slot.active);
    EXPECT_EQ (p.noteSlots[0].semitones, 0.0f);
    EXPECT_EQ (p.dryMix, 0.0f);
    EXPECT_EQ (p.fadeInGain, 0.25f);
    // Note 72 gave a +12 semitone offset; preparation keeps it, and the wheel's position starts on
    // the goal that includes that offset, not on its centre.
    EXPECT_EQ (p.mainWheel.offsetSemitones, 12.0);
    EXPECT_EQ (p.mainWheel.position, 1.5) << "the wheel rests on its transposed goal";
}

// With the mixer at zero the output must be bit-exact: the input delayed by the latency. The cases
// cover several rates, mono and stereo, Single and Multi mode, an off-centre wheel, and block
// sizes from 1 to 4096.
TEST (TarvendaleAudioProcessorAudio, MixZeroGivesTheInputDelayedByExactlyN)
{
    struct Case
    {
        double rate;
        int channels;
        bool multi;
        int blockSize;
    };
    const Case cases[] = {
        { 44100.0, 2, false, 512 },
        { 48000.0, 1, false, 441 },
        { 96000.0, 2, true, 1 },
        { 192000.0, 2, true, 4096 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, " << c.channels << " ch, multi " << c.multi);
        ProcessorHarness h (c.rate, c.channels);
        h.setNormalised (ParameterIds::mixerPar, 0.0f);
        h.setNormalised (ParameterIds::midiOptions, c.multi ? 0.0f : 1.0f);
        h.setNormalised (ParameterIds::mainWheelPar, 0.8f);
        // Preparing again after the parameters are set lets the Multi/Single choice and the wheel
        // setting take effect.
        h.processor.prepareToPlay (c.rate, c.blockSize);

        // Three latencies of noise, so the delayed copy holds two latencies of real input after
        // the leading zeros.
        const auto input = signals::noise (3 * h.latency(), 11);
        // Vector equality demands every sample, so any gain, interpolation or leak from the wet
        // path fails it.
        EXPECT_EQ (h.process (input, c.blockSize), delayed (input, h.latency()));
    }
}

TEST (TarvendaleAudioProcessorAudio, BypassGivesTheInputDelayedByExactlyN)
{
    ProcessorHarness h;
    const auto input = signals::noise (3 * h.latency(), 12);
    // A copy of the wheel, taken to show that bypassed blocks leave its glide untouched.
    const Wheel wheelBefore = h.processor.mainWheel;

    // The third argument runs the blocks bypassed; 333 is a block size that does not divide the
    // latency.
    EXPECT_EQ (h.process (input, 333, true), delayed (input, h.latency()));
    EXPECT_EQ (h.latency(), 2048);
    EXPECT_EQ (h.processor.mainWheel.position, wheelBefore.position);
}

// In Single mode with both wheels centred, dryMix rises by 20/44100 per sample. It therefore
// reaches 1 after 2205 samples, which is 50 ms.
TEST (TarvendaleAudioProcessorAudio, SingleModeAtCentreCrossfadesToTheDrySignal)
{
    ProcessorHarness h;
    const int fiftyMs = 44100 / 20;
    const auto input = signals::sine (4 * h.latency(), 440.0, 44100.0);

    const int halfway = fiftyMs / 2;
    h.process (std::vector<float> (input.begin(), input.begin() + halfway));
    // After 1102 samples the expected value is 1102 * 20 / 44100 ≈ 0.4998.
    EXPECT_NEAR (h.processor.dryMix, (float) halfway * 20.0f / 44100.0f, rampTolerance);

    const auto out = h.process (input);
    EXPECT_EQ (h.processor.dryMix, 1.0f);
    const auto expected = delayed (input, h.latency());
    // the dry delay ran on for the first half-crossfade; compare after it has flushed
    for (size_t i = (size_t) h.latency() + (size_t) fiftyMs; i < out.size(); ++i)
        ASSERT_EQ (out[i], expected[i]) << "sample " << i;
}

// Each case keeps the crossfade at 0 for 0.2 s, four times longer than it needs to complete.
TEST (TarvendaleAudioProcessorAudio, DryCrossfadeStaysOutWhileAWheelIsOffCentreOrInMultiMode)
{
    struct Case
    {
        const char* what;
        const char* id;
        float value;
    };
    const Case cases[] = {
        { "pitch off centre", ParameterIds::mainWheelPar, 0.6f },
        { "timbre off centre", ParameterIds::timbWheelPar, 0.4f },
        { "multi mode", ParameterIds::midiOptions, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.setNormalised (c.id, c.value);
        // Preparing after the setting makes the wheel rest on it from the start rather than glide
        // there.
        h.processor.prepareToPlay (44100.0, 512);
        h.run (44100 / 5);
        EXPECT_EQ (h.processor.dryMix, 0.0f);
    }

    // a centred pitch-bend lands just off centre, so the crossfade stays out too
    ProcessorHarness h;
    // 8192 maps to 8192 / 16383 ≈ 0.50003 on the pitch-wheel parameter, so the wheel is never
    // exactly centred.
    h.sendMidi ({ MidiMessage::pitchWheel (1, 8192) });
    h.run (44100 / 5);
    EXPECT_EQ (h.processor.dryMix, 0.0f);
}

// The fade-in gain rises by 5/rate per sample, so it reaches 1 after rate / 5 samples; at 44100,
// sample 97 expects 98 * 5 / 44100 ≈ 0.0111.
TEST (TarvendaleAudioProcessorAudio, FadeInScalesTheOutputOverAFifthOfASecond)
{
    struct Case
    {
        double rate;
    };
    const Case cases[] = { { 44100.0 }, { 96000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ProcessorHarness h (c.rate);
        h.setNormalised (ParameterIds::mixerPar, 0.0f);
        const int n = h.latency();
        // With the mixer at zero and a delay full of ones, the output equals the fade-in gain
        // itself.
        h.process (std::vector<float> ((size_t) n, 1.0f)); // fill the dry delay with ones
        // Forcing the gain to 0 restarts the ramp from the next sample.
        h.processor.fadeInGain = 0.0f;

        const int fifthOfASecond = (int) (c.rate / 5);
        const auto out = h.process (std::vector<float> ((size_t) fifthOfASecond + 100, 1.0f));
        // Checks every 97th sample instead of all of them; the +1 is there because the gain steps
        // before the first sample is scaled.
        for (int i = 0; i < fifthOfASecond; i += 97)
            ASSERT_NEAR (out[(size_t) i], (float) (i + 1) * 5.0f / (float) c.rate, rampTolerance) << "sample " << i;
        EXPECT_EQ (out.back(), 1.0f);
        EXPECT_EQ (h.processor.fadeInGain, 1.0f);
    }
}

TEST (TarvendaleAudioProcessorAudio, MultiModeWithoutNotesIsSilentAtFullMix)
{
    ProcessorHarness h;
    h.setNormalised (ParameterIds::midiOptions, 0.0f);
    // Preparation reads the mode, so without this call the processor would still be in Single
    // mode.
    h.processor.prepareToPlay (44100.0, 512);
    const auto out = h.process (signals::noise (3 * h.latency(), 3));
    EXPECT_TRUE (allZero (out));
}

// The level adds 0.005 per channel sample, which for 256 samples would exceed 1 without the cap.
// The stereo case expects 0.5 and mono, counted twice, expects 1.0.
TEST (TarvendaleAudioProcessorAudio, InputLevelRisesOnlyAndCountsMonoTwice)
{
    struct Case
    {
        int channels;
        float expected;
    };
    const Case cases[] = { { 2, 0.5f }, { 1, 1.0f } }; // 100 x 0.005 per channel sample, at most 1

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        ProcessorHarness h (44100.0, c.channels);
        h.process (std::vector<float> (256, 0.005f));
        EXPECT_NEAR (h.processor.inputLevel.load(), c.expected, levelTolerance);

        // A quieter block must not lower the stored level.
        h.process (std::vector<float> (256, 0.001f));
        EXPECT_NEAR (h.processor.inputLevel.load(), c.expected, levelTolerance) << "a quieter block does not lower it";

        // An empty MIDI list runs a block of zero samples, which must not reset the level.
        h.sendMidi ({}); // a block of 0 samples
        EXPECT_NEAR (h.processor.inputLevel.load(), c.expected, levelTolerance);
    }
}

// 1000 samples stay below the 2048-sample delay length, so writePos has not wrapped and equals the
// sample count.
TEST (TarvendaleAudioProcessorAudio, MonoLayoutRunsOnlyTheFirstDelayLine)
{
    ProcessorHarness h (44100.0, 1);
    h.process (signals::noise (1000, 5));
    EXPECT_EQ (h.processor.dryDelay[0].writePos, 1000);
    EXPECT_EQ (h.processor.dryDelay[1].writePos, 0);
}

// toggleSize at 1 opens the timbre side. After 64 samples the timbre wheel is still gliding
// towards 0.7.
TEST (TarvendaleAudioProcessorAudio, ClosingTheTimbreSideJumpsItsWheelToThePreviousSetting)
{
    ProcessorHarness h;
    auto& p = h.processor;
    h.setNormalised (ParameterIds::toggleSize, 1.0f);
    h.setNormalised (ParameterIds::timbWheelPar, 0.7f);
    h.run (64);
    EXPECT_TRUE (p.timbreActive);
    EXPECT_LT (p.timbWheel.position, 0.7) << "still gliding";

    // Closing the side and moving its wheel in the same block: slewedGoal jumps to the previous
    // block's 0.7, and target then takes the new 0.2.
    h.setNormalised (ParameterIds::toggleSize, 0.0f);
    h.setNormalised (ParameterIds::timbWheelPar, 0.2f);
    h.sendMidi ({});
    EXPECT_FALSE (p.timbreActive);
    EXPECT_FLOAT_EQ ((float) p.timbWheel.slewedGoal, 0.7f) << "jumped to the setting of the previous block";
    EXPECT_FLOAT_EQ ((float) p.timbWheel.target, 0.2f) << "then reloaded";
}

// Multi mode, so that a sounding note lives in a slot whose release can be watched.
TEST (TarvendaleAudioProcessorAudio, BypassStillReleasesNotesAndNothingElse)
{
    ProcessorHarness h;
    auto& p = h.processor;
    h.setNormalised (ParameterIds::midiOptions, 0.0f);
    p.prepareToPlay (44100.0, 512);
    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    // 0.4 s covers the 2048-sample latency plus the 2940-sample fade-in of the slot level.
    h.process (signals::sine (2 * 44100 / 5, 440.0, 44100.0));
    ASSERT_EQ (p.noteSlots[0].level, 1.0f);
    // Cleared so that the check below shows bypass sets no activity.
    p.midiActivity = 0.0f;

    // while bypassed: the note-off arrives, and a note-on that must not start
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOff (1, 64), 10);
    midi.addEvent (MidiMessage::noteOn (1, 67, (juce::uint8) 100), 20);
    midi.addEvent (MidiMessage::pitchWheel (1, 0), 30);
    p.processBlockBypassed (buffer, midi);

    // keyDown starts at note 36. Note 64 is index 28, and note 67 is index 31.
    EXPECT_FALSE (p.keyDown[64 - 36]);
    EXPECT_FALSE (p.keyDown[67 - 36]);
    // A negative step means the slot is releasing, although bypassed blocks run no audio.
    EXPECT_LT (p.noteSlots[0].levelStep, 0.0f);
    EXPECT_FALSE (p.noteSlots[1].active);
    EXPECT_EQ (p.midiActivity.load(), 0.0f);
    // The pitch-bend to 0 in the bypassed block must not reach the wheel parameter.
    EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), 0.5f);
    EXPECT_EQ (midi.getNumEvents(), 3) << "the MIDI buffer is left alone";

    // back from bypass: the voice releases and then stays silent
    h.process (signals::sine (44100 / 15 + 2, 440.0, 44100.0));
    EXPECT_FALSE (p.noteSlots[0].active);
    EXPECT_TRUE (allZero (h.process (signals::sine (4096, 440.0, 44100.0))));
}

// Each bad rate must give silence, with or without bypass, and must survive MIDI. A later good
// rate must restore the exact delayed output.
TEST (TarvendaleAudioProcessorAudio, UnpreparedOrBadRatesGiveSilenceAndNoCrash)
{
    const double badRates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), 1e-40, 1e300 };

    // A rate of 0 leaves this harness never prepared.
    ProcessorHarness unprepared (0.0);
    const auto input = signals::noise (3000, 9);
    EXPECT_TRUE (allZero (unprepared.process (input)));
    EXPECT_TRUE (allZero (unprepared.process (input, 512, true)));
    unprepared.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiMessage::pitchWheel (1, 0) });

    for (double rate : badRates)
    {
        SCOPED_TRACE (rate);
        ProcessorHarness h (0.0);
        h.processor.prepareToPlay (rate, 512);
        EXPECT_TRUE (allZero (h.process (input)));
        EXPECT_TRUE (allZero (h.process (input, 512, true)));
        h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100) });

        // a bad rate after a good one silences too, and a good one brings it back
        ProcessorHarness g;
        g.processor.prepareToPlay (rate, 512);
        EXPECT_TRUE (allZero (g.process (input)));
        g.processor.prepareToPlay (44100.0, 512);
        g.setNormalised (ParameterIds::mixerPar, 0.0f);
        // The mixer is reset to 0 after re-preparing, and the output then matches the 2048-sample
        // delay exactly.
        EXPECT_EQ (g.process (input), delayed (input, 2048));
    }
}

TEST (TarvendaleAudioProcessorAudio, OddBlocksNeitherCrashNorMisbehave)
{
    ProcessorHarness h;
    h.setNormalised (ParameterIds::mixerPar, 0.0f);
    // The host announces 64-sample blocks and then delivers 9973, which is far larger and does not
    // divide the input.
    h.processor.prepareToPlay (44100.0, 64); // announces 64, gets far more
    const auto input = signals::noise (20000, 4);
    EXPECT_EQ (h.process (input, 9973), delayed (input, 2048));

    juce::MidiBuffer midi;
    // Zero channels with 100 samples must pass through both paths without touching anything.
    juce::AudioBuffer<float> none (0, 100);
    h.processor.processBlock (none, midi);
    h.processor.processBlockBypassed (none, midi);

    // Three channels of 0.5: the processor silences the third in both the normal and the bypassed
    // path.
    juce::AudioBuffer<float> three (3, 100);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (three.getWritePointer (ch), 0.5f, 100);
    h.processor.processBlock (three, midi);
    EXPECT_EQ (three.getMagnitude (2, 0, 100), 0.0f) << "a channel beyond two is silenced";
    juce::FloatVectorOperations::fill (three.getWritePointer (2), 0.5f, 100);
    h.processor.processBlockBypassed (three, midi);
    EXPECT_EQ (three.getMagnitude (2, 0, 100), 0.0f);
}

// The mix, the mode and an off-centre wheel send the bad samples through the dry path, the wet
// Single path and the Multi voices.
TEST (TarvendaleAudioProcessorAudio, NonFiniteInputNeverPoisonsTheOutput)
{
    struct Case
    {
        const char* what;
        float mix;
        bool multi;
    };
    const Case cases[] = { { "dry", 0.0f, false }, { "wet single", 1.0f, false }, { "half multi", 0.5f, true } };
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.setNormalised (ParameterIds::mixerPar, c.mix);
        h.setNormalised (ParameterIds::midiOptions, c.multi ? 0.0f : 1.0f);
        h.setNormalised (ParameterIds::mainWheelPar, 0.7f);
        h.processor.prepareToPlay (44100.0, 512);
        h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });

        auto input = signals::sine (6 * h.latency(), 440.0, 44100.0);
        // 300 bad samples, one every third sample from the latency onwards, so NaN, +inf and -inf
        // each recur across 900 samples.
        for (int i = 0; i < 300; ++i)
            input[(size_t) (h.latency() + i * 3)] = bad[i % 3];

        const auto out = h.process (input);
        EXPECT_TRUE (allFinite (out));
        EXPECT_TRUE (std::isfinite (h.processor.inputLevel.load()));

        // well after the burst, the level matches a run that never saw it
        ProcessorHarness clean;
        clean.setNormalised (ParameterIds::mixerPar, c.mix);
        clean.setNormalised (ParameterIds::midiOptions, c.multi ? 0.0f : 1.0f);
        clean.setNormalised (ParameterIds::mainWheelPar, 0.7f);
        clean.processor.prepareToPlay (44100.0, 512);
        clean.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
        const auto reference = clean.process (signals::sine (6 * h.latency(), 440.0, 44100.0));
        // The last 4096 of 12288 samples start at 8192, well after the burst ends near 2945.
        const int tail = 2 * h.latency();
        const auto tailRms = [tail] (const std::vector<float>& x)
        { return audio::rms (x, (int) x.size() - tail, tail); };
        EXPECT_NEAR (audio::toDb (tailRms (out)), audio::toDb (tailRms (reference)), recoveredLevelDb);

        // With the mixer at zero the exact delayed input is known, so each bad sample must come
        // out as exactly 0.
        if (c.mix == 0.0f)
        {
            auto expected = delayed (input, h.latency());
            for (auto& x : expected)
                x = std::isfinite (x) ? x : 0.0f;
            EXPECT_EQ (out, expected) << "bad samples count as silence";
        }
    }
}

// Non-finite raw parameter values must keep the last finite targets and leave the output finite.
TEST (TarvendaleAudioProcessorAudio, NonFiniteParameterValuesLeaveTheWheelsAlone)
{
    ProcessorHarness h;
    h.setNormalised (ParameterIds::mainWheelPar, 0.6f);
    h.run (256);
    auto* wheelValue = h.processor.valueTreeState.getRawParameterValue (ParameterIds::mainWheelPar);
    auto* mixValue = h.processor.valueTreeState.getRawParameterValue (ParameterIds::mixerPar);
    auto* gravityValue = h.processor.valueTreeState.getRawParameterValue (ParameterIds::mainGravityPar);

    // what a host writing NaN automation leaves in JUCE's raw values
    wheelValue->store (std::numeric_limits<float>::quiet_NaN());
    mixValue->store (std::numeric_limits<float>::quiet_NaN());
    gravityValue->store (std::numeric_limits<float>::infinity());
    EXPECT_TRUE (allFinite (h.process (signals::sine (4096, 440.0, 44100.0))));
    // The target stays on the last finite setting, 0.6.
    EXPECT_FLOAT_EQ ((float) h.processor.mainWheel.target, 0.6f);

    wheelValue->store (0.5f);
    mixValue->store (1.0f);
    gravityValue->store (0.5f);
    // Three seconds at the restored gravity are enough for the wheel to land exactly on 0.5.
    h.run (3 * 44100);
    EXPECT_EQ (h.processor.mainWheel.position, 0.5) << "and it settles normally afterwards";
}
