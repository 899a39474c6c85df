#include "processor/ShifterBank.h"
#include "shifter/ShifterVoice.h"
#include "support/AllocationCounter.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int frameSize = 2048; // N at 44.1 kHz
    constexpr double inputHz = 300.0;

    // A wrong semitone mapping is off by a semitone or more; the voice's own
    // pitch precision (1 cent) is tested with the voice.
    constexpr double pitchToleranceCents = 5.0;

    // exp (12 x 0.05776231) in float: the plug-in's twelve semitones, 2.0000011
    // rather than 2 (its constant is not ln 2 / 12).
    constexpr float twelveSemitones = 2.0000011f;

    // A bank at 44.1 kHz with its own note slots, run one frame at a time the
    // way the processor runs it.
    struct BankRun
    {
        ShifterBank bank;
        std::array<NoteSlot, ShifterBank::numVoices> slots {};
        ShifterBank::Controls controls;

        explicit BankRun (bool single)
        {
            bank.prepare ((float) sampleRate);
            controls.single = single;
            controls.slots = &slots;
        }

        // Slot i sounding at full level, transposed by `semitones`.
        void startNote (int i, float semitones, float level = 1.0f)
        {
            auto& slot = slots[(size_t) i];
            slot.active = true;
            slot.voiceIndex = i;
            slot.semitones = semitones;
            slot.level = level;
        }

        // The same signal on both channels (or channel 0 alone); returns the
        // wet output of channel `channel`.
        std::vector<float> process (const std::vector<float>& input, int numChannels = 2, int channel = 0)
        {
            std::vector<float> out (input.size());
            for (size_t i = 0; i < input.size(); ++i)
            {
                const float in[2] = { input[i], input[i] };
                float frame[2] = { 99.0f, 99.0f };
                bank.processFrame (controls, in, frame, numChannels);
                out[i] = frame[channel];
            }
            return out;
        }
    };

    // The input through one voice driven directly with fixed ratios.
    std::vector<float> throughVoice (const std::vector<float>& input, float ratio, float formant)
    {
        ShifterVoice v (frameSize, (float) sampleRate);
        std::vector<float> out (input.size());
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float in[2] = { input[i], input[i] };
            float frame[2] {};
            v.setRatios (ratio, formant);
            v.processFrame (in, frame, 2);
            out[i] = frame[0];
        }
        return out;
    }

    std::vector<float> testTone() { return signals::sine ((int) sampleRate * 3 / 2, inputHz, sampleRate); }
}

TEST (ShifterBank, PreparationReturnsTheLatencyOfItsVoices)
{
    // At 0 semitones a click leaves the bank the returned number of samples
    // after it went in, give or take the voice's framing (its centre may move
    // by a few milliseconds).
    constexpr double clickToleranceMs = 5.0;
    struct Case
    {
        double rate;
        int latency;
    };
    const Case cases[] = { { 44100.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ShifterBank bank;
        EXPECT_FALSE (bank.isPrepared());
        const int latency = bank.prepare ((float) c.rate);
        EXPECT_TRUE (bank.isPrepared());
        EXPECT_EQ (latency, c.latency);

        std::array<NoteSlot, ShifterBank::numVoices> slots {};
        ShifterBank::Controls controls;
        controls.slots = &slots;
        const int clickAt = latency / 2;
        const auto input = signals::impulse (3 * latency, clickAt);
        int loudest = 0;
        float loudestLevel = 0.0f;
        for (int i = 0; i < (int) input.size(); ++i)
        {
            const float in[2] = { input[(size_t) i], input[(size_t) i] };
            float out[2];
            bank.processFrame (controls, in, out, 2);
            if (std::abs (out[0]) > loudestLevel)
            {
                loudestLevel = std::abs (out[0]);
                loudest = i;
            }
        }
        EXPECT_NEAR (loudest - clickAt, latency, clickToleranceMs * c.rate / 1000.0);

        bank.release();
        EXPECT_FALSE (bank.isPrepared());
    }
}

TEST (ShifterBank, SilentWithoutVoicesToRun)
{
    const auto input = signals::noise (5000, 7);
    std::array<NoteSlot, ShifterBank::numVoices> slots {};

    struct Case
    {
        const char* what;
        bool prepare;
        bool single;
    };
    const Case cases[] = { { "not prepared", false, true }, { "released", true, true }, { "multi, no note", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShifterBank bank;
        if (c.prepare)
            bank.prepare ((float) sampleRate);
        if (c.prepare && c.single)
            bank.release();

        ShifterBank::Controls controls;
        controls.single = c.single;
        controls.mainSemitones = 3.0f;
        controls.slots = &slots;
        for (float x : input)
        {
            const float in[2] = { x, x };
            float out[2] = { 5.0f, 5.0f };
            bank.processFrame (controls, in, out, 2);
            ASSERT_EQ (out[0], 0.0f);
            ASSERT_EQ (out[1], 0.0f);
        }
    }
}

TEST (ShifterBank, ShiftsByTheWheelPlusTheNote)
{
    // Single mode: the wheel alone (slot 0's transposition is 0 there); Multi
    // mode: each sounding note's transposition on top of the wheel.
    struct Case
    {
        const char* what;
        bool single;
        float wheel, note;
    };
    const Case cases[] = {
        { "single, +7", true, 7.0f, 0.0f },
        { "single, -5", true, -5.0f, 0.0f },
        { "multi, note +12", false, 0.0f, 12.0f },
        { "multi, note -12, wheel +5", false, 5.0f, -12.0f },
        { "multi, note +4, wheel -2.5", false, -2.5f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BankRun run (c.single);
        run.controls.mainSemitones = c.wheel;
        if (! c.single)
            run.startNote (0, c.note);

        const auto out = run.process (testTone());
        const double expected = inputHz * std::pow (2.0, (c.wheel + c.note) / 12.0);
        const int start = (int) sampleRate, window = (int) sampleRate / 2;
        const double found = audio::dominantFrequency (out, start, window, expected, sampleRate, 200.0);
        EXPECT_NEAR (audio::cents (found, expected), 0.0, pitchToleranceCents);
    }
}

TEST (ShifterBank, TwelveSemitonesUseThePlugInsOwnConstant)
{
    // Timbre open at 0: in Single mode the formant factor is the pitch
    // ratio (the wheels' difference is 12), in Multi mode a note of +12 with
    // both wheels at 0 leaves it at 1.
    const auto input = testTone();

    BankRun single (true);
    single.controls.mainSemitones = 12.0f;
    single.controls.timbreActive = true;
    EXPECT_EQ (single.process (input), throughVoice (input, twelveSemitones, twelveSemitones));

    BankRun multi (false);
    multi.startNote (0, 12.0f);
    multi.controls.timbreActive = true;
    EXPECT_EQ (multi.process (input), throughVoice (input, twelveSemitones, 1.0f));
}

TEST (ShifterBank, FormantFactorIsTheWheelsDifferenceWhateverTheNote)
{
    const auto input = testTone();

    // Timbre closed: no formant shift whatever the timbre wheel says.
    BankRun closed (true);
    closed.controls.mainSemitones = 7.0f;
    closed.controls.timbreSemitones = -5.0f;
    const auto unshaped = closed.process (input);

    // Timbre open at the pitch wheel's own setting: the formants stay put,
    // exactly as with the timbre side closed.
    BankRun level (true);
    level.controls.mainSemitones = 7.0f;
    level.controls.timbreSemitones = 7.0f;
    level.controls.timbreActive = true;
    EXPECT_EQ (level.process (input), unshaped);

    // Timbre open elsewhere: the formants move.
    BankRun moved (true);
    moved.controls.mainSemitones = 7.0f;
    moved.controls.timbreSemitones = -5.0f;
    moved.controls.timbreActive = true;
    const auto shaped = moved.process (input);
    EXPECT_NE (shaped, unshaped);

    // A Multi-mode note s under wheels A and B sounds like Single mode at
    // A + s and B + s: the note moves pitch and timbre alike, so the formant
    // factor depends on A - B alone.
    BankRun multi (false);
    multi.startNote (5, 4.0f);
    multi.controls.mainSemitones = 3.0f;
    multi.controls.timbreSemitones = -9.0f;
    multi.controls.timbreActive = true;
    EXPECT_EQ (multi.process (input), shaped);
}

TEST (ShifterBank, WeighsEachMultiModeVoiceByItsLevel)
{
    struct Case
    {
        float level;
        float weight;
    };
    const Case cases[] = { { 0.5f, 0.5f }, { -0.3f, 0.0f }, { 1.0f, 1.0f } };
    const auto input = signals::sine (3 * frameSize, inputHz, sampleRate);

    BankRun full (false);
    full.startNote (3, 5.0f);
    const auto reference = full.process (input);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        BankRun weighted (false);
        weighted.startNote (3, 5.0f, c.level);
        const auto out = weighted.process (input);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], reference[i] * c.weight) << "sample " << i;
    }
}

TEST (ShifterBank, MonoFrameLeavesTheSecondChannelSilent)
{
    BankRun run (true);
    const auto input = signals::sine (3 * frameSize, inputHz, sampleRate);
    const auto second = run.process (input, 1, 1);
    for (float x : second)
        ASSERT_EQ (x, 0.0f);

    BankRun again (true);
    EXPECT_GT (audio::rms (again.process (input, 1, 0), frameSize), 0.1) << "channel 0 carries the shifted signal";
}

TEST (ShifterBank, ProcessingNeverAllocates)
{
    BankRun run (false);
    for (int i = 0; i < ShifterBank::numVoices; ++i)
        run.startNote (i, (float) (i - 3));
    run.controls.timbreActive = true;
    const auto input = signals::noise (4 * frameSize, 11);
    std::vector<float> out;
    out.reserve (input.size());

    AllocationCounter::Scope scope;
    for (float x : input)
    {
        const float in[2] = { x, -x };
        float frame[2];
        run.bank.processFrame (run.controls, in, frame, 2);
        out.push_back (frame[0]);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}
