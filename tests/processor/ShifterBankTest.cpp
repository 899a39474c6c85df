#include "processor/ShifterBank.h"
#include "shifter/ShifterVoice.h"
#include "support/AllocationCounter.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // A bank with its own note slots and wheels, run the way the processor
    // runs it: in pieces of `pieceFrames` frames.
    struct BankRun
    {
        ShifterBank bank;
        std::array<NoteSlot, ShifterBank::numVoices> slots {};
        bool single = true;
        bool timbreActive = false;
        float mainSemitones = 0.0f; // both wheels rest here unless mainCurve is given
        float timbreSemitones = 0.0f;
        std::vector<float> mainCurve; // the pitch wheel per frame, if not empty
        int pieceFrames = 100;

        explicit BankRun (bool singleMode, double rate = sampleRate)
            : single (singleMode)
        {
            bank.prepare ((float) rate);
        }

        // Slot i sounding at `level`, transposed by `semitones`.
        void startNote (int i, float semitones, float level = 1.0f)
        {
            auto& slot = slots[(size_t) i];
            slot.active = true;
            slot.voiceIndex = i;
            slot.semitones = semitones;
            slot.level = level;
        }

        // The same signal on both channels (or on channel 0 alone, for a mono
        // run); returns the wet output of `channel`.
        std::vector<float> process (const std::vector<float>& input, int numChannels = 2, int channel = 0)
        {
            std::vector<float> out (input.size());
            std::array<float, ShifterBank::maxBlockFrames> a {}, b {}, levels[ShifterBank::numVoices] {};
            std::array<float, ShifterBank::maxBlockFrames> wet[ShifterBank::maxChannels] {};

            for (size_t start = 0; start < input.size(); start += (size_t) pieceFrames)
            {
                const int n = (int) std::min ((size_t) pieceFrames, input.size() - start);
                ShifterBank::BlockControls controls;
                controls.single = single;
                controls.timbreActive = timbreActive;
                controls.slots = &slots;
                for (int i = 0; i < n; ++i)
                {
                    a[(size_t) i] = mainCurve.empty() ? mainSemitones : mainCurve[start + (size_t) i];
                    b[(size_t) i] = timbreSemitones;
                }
                controls.mainSemitones = a.data();
                controls.timbreSemitones = b.data();
                for (size_t v = 0; v < slots.size(); ++v)
                {
                    levels[v].fill (slots[v].level);
                    controls.levels[v] = levels[v].data();
                    controls.framesSounding[v] = slots[v].active ? n : 0;
                }

                const float* in[] = { input.data() + start, input.data() + start };
                float* outs[] = { wet[0].data(), wet[1].data() };
                wet[channel].fill (99.0f);
                bank.processBlock (controls, in, outs, numChannels, n);
                std::copy (wet[channel].begin(), wet[channel].begin() + n, out.begin() + (long) start);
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
        ShifterBank fresh;
        EXPECT_FALSE (fresh.isPrepared());
        EXPECT_EQ (fresh.prepare ((float) c.rate), c.latency);
        EXPECT_TRUE (fresh.isPrepared());
        fresh.release();
        EXPECT_FALSE (fresh.isPrepared());

        BankRun run (true, c.rate);
        const int clickAt = c.latency / 2;
        const auto out = run.process (signals::impulse (3 * c.latency, clickAt));
        const auto loudest = std::max_element (out.begin(), out.end(), [] (float x, float y)
                                               { return std::abs (x) < std::abs (y); });
        EXPECT_NEAR ((double) (loudest - out.begin() - clickAt), c.latency, clickToleranceMs * c.rate / 1000.0);
    }
}

TEST (ShifterBank, SilentWithoutVoicesToRun)
{
    const auto input = signals::noise (5000, 7);

    struct Case
    {
        const char* what;
        bool single;
        bool release;
    };
    const Case cases[] = { { "released", true, true }, { "multi, no note", false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BankRun run (c.single);
        run.mainSemitones = 3.0f;
        if (c.release)
            run.bank.release();
        for (float x : run.process (input))
            ASSERT_EQ (x, 0.0f);
    }
}

TEST (ShifterBank, PiecesOfAnySizeSoundTheSame)
{
    // A wheel that rests, then glides; three notes, two of them quieter: the
    // pieces a block is cut into change nothing, down to the last bit.
    const auto input = signals::chirp (3 * frameSize, 100.0, 3000.0, sampleRate);
    std::vector<float> glide (input.size(), 1.5f);
    for (size_t i = glide.size() / 2; i < glide.size(); ++i)
        glide[i] = 4.0f * (float) std::sin (0.001 * (double) i);

    std::vector<float> reference;
    for (int pieceFrames : { 1, 37, ShifterBank::maxBlockFrames })
    {
        SCOPED_TRACE (pieceFrames);
        BankRun run (false);
        run.pieceFrames = pieceFrames;
        run.mainCurve = glide;
        run.timbreSemitones = 2.0f;
        run.timbreActive = true;
        run.startNote (0, 5.0f);
        run.startNote (4, -7.0f, 0.6f);
        run.startNote (7, 12.0f, 0.25f);
        const auto out = run.process (input);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference);
    }
}

TEST (ShifterBank, AVoiceRunsOnlyWhileItsSlotSounds)
{
    // A slot that sounds for the first 60 frames of each 100-frame piece: its
    // voice hears only those frames and keeps its state across the silent
    // rest, as a voice fed those frames alone would.
    constexpr int pieceFrames = 100, soundingFrames = 60;
    const auto input = signals::sine (40 * pieceFrames, inputHz, sampleRate);

    ShifterBank bank;
    bank.prepare ((float) sampleRate);
    std::array<NoteSlot, ShifterBank::numVoices> slots {};
    slots[2].voiceIndex = 2;
    std::array<float, pieceFrames> wheel {}, levels {};
    levels.fill (1.0f);

    std::vector<float> sounding, heard;
    for (size_t start = 0; start < input.size(); start += pieceFrames)
    {
        ShifterBank::BlockControls controls;
        controls.single = false;
        controls.slots = &slots;
        controls.mainSemitones = controls.timbreSemitones = wheel.data();
        controls.levels[2] = levels.data();
        controls.framesSounding[2] = soundingFrames;

        std::array<float, pieceFrames> left {}, right {};
        const float* in[] = { input.data() + start, input.data() + start };
        float* out[] = { left.data(), right.data() };
        bank.processBlock (controls, in, out, 2, pieceFrames);

        sounding.insert (sounding.end(), input.begin() + (long) start, input.begin() + (long) start + soundingFrames);
        heard.insert (heard.end(), left.begin(), left.begin() + soundingFrames);
        for (int i = soundingFrames; i < pieceFrames; ++i)
            ASSERT_EQ (left[(size_t) i], 0.0f) << "frame " << start + (size_t) i;
    }

    EXPECT_EQ (heard, throughVoice (sounding, 1.0f, 1.0f));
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
        run.mainSemitones = c.wheel;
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
    single.mainSemitones = 12.0f;
    single.timbreActive = true;
    EXPECT_EQ (single.process (input), throughVoice (input, twelveSemitones, twelveSemitones));

    BankRun multi (false);
    multi.startNote (0, 12.0f);
    multi.timbreActive = true;
    EXPECT_EQ (multi.process (input), throughVoice (input, twelveSemitones, 1.0f));
}

TEST (ShifterBank, FormantFactorIsTheWheelsDifferenceWhateverTheNote)
{
    const auto input = testTone();

    // Timbre closed: no formant shift whatever the timbre wheel says.
    BankRun closed (true);
    closed.mainSemitones = 7.0f;
    closed.timbreSemitones = -5.0f;
    const auto unshaped = closed.process (input);

    // Timbre open at the pitch wheel's own setting: the formants stay put,
    // exactly as with the timbre side closed.
    BankRun level (true);
    level.mainSemitones = 7.0f;
    level.timbreSemitones = 7.0f;
    level.timbreActive = true;
    EXPECT_EQ (level.process (input), unshaped);

    // Timbre open elsewhere: the formants move.
    BankRun moved (true);
    moved.mainSemitones = 7.0f;
    moved.timbreSemitones = -5.0f;
    moved.timbreActive = true;
    const auto shaped = moved.process (input);
    EXPECT_NE (shaped, unshaped);

    // A Multi-mode note s under wheels A and B sounds like Single mode at
    // A + s and B + s: the note moves pitch and timbre alike, so the formant
    // factor depends on A - B alone.
    BankRun multi (false);
    multi.startNote (5, 4.0f);
    multi.mainSemitones = 3.0f;
    multi.timbreSemitones = -9.0f;
    multi.timbreActive = true;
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

TEST (ShifterBank, MonoRunLeavesTheSecondChannelSilent)
{
    const auto input = signals::sine (3 * frameSize, inputHz, sampleRate);
    BankRun run (true);
    for (float x : run.process (input, 1, 1))
        ASSERT_EQ (x, 0.0f);

    BankRun again (true);
    EXPECT_GT (audio::rms (again.process (input, 1, 0), frameSize), 0.1) << "channel 0 carries the shifted signal";
}

TEST (ShifterBank, ProcessingNeverAllocates)
{
    BankRun run (false);
    for (int i = 0; i < ShifterBank::numVoices; ++i)
        run.startNote (i, (float) (i - 3));
    run.timbreActive = true;
    run.mainSemitones = 2.0f;
    run.pieceFrames = ShifterBank::maxBlockFrames;
    const auto input = signals::noise (4 * frameSize, 11);
    std::vector<float> out;
    out.reserve (input.size());

    std::array<float, ShifterBank::maxBlockFrames> wheel {}, levels {}, left {}, right {};
    wheel.fill (2.0f);
    levels.fill (1.0f);
    ShifterBank::BlockControls controls;
    controls.single = false;
    controls.timbreActive = true;
    controls.slots = &run.slots;
    controls.mainSemitones = controls.timbreSemitones = wheel.data();
    for (size_t v = 0; v < controls.levels.size(); ++v)
    {
        controls.levels[v] = levels.data();
        controls.framesSounding[v] = ShifterBank::maxBlockFrames;
    }

    AllocationCounter::Scope scope;
    for (size_t start = 0; start + ShifterBank::maxBlockFrames <= input.size(); start += ShifterBank::maxBlockFrames)
    {
        const float* in[] = { input.data() + start, input.data() + start };
        float* outs[] = { left.data(), right.data() };
        run.bank.processBlock (controls, in, outs, 2, ShifterBank::maxBlockFrames);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}

TEST (ShifterBank, TakesNoMoreFramesThanItsArraysHold)
{
    // A caller passing more than maxBlockFrames gets that many processed and
    // the rest of its buffers left alone, not memory written past the arrays.
    constexpr int tooMany = ShifterBank::maxBlockFrames + 44;
    constexpr float untouched = 99.0f;
    ShifterBank bank;
    bank.prepare ((float) sampleRate);
    std::array<NoteSlot, ShifterBank::numVoices> slots {};
    const auto input = signals::noise (tooMany, 5);
    std::vector<float> wheel (tooMany, 4.0f), left (tooMany, untouched), right (tooMany, untouched);

    ShifterBank::BlockControls controls;
    controls.slots = &slots;
    controls.mainSemitones = controls.timbreSemitones = wheel.data();
    const float* in[] = { input.data(), input.data() };
    float* out[] = { left.data(), right.data() };
    bank.processBlock (controls, in, out, 2, tooMany);

    for (int i = 0; i < tooMany; ++i)
    {
        SCOPED_TRACE (i);
        if (i < ShifterBank::maxBlockFrames)
            ASSERT_NE (left[(size_t) i], untouched);
        else
            ASSERT_EQ (left[(size_t) i], untouched);
    }
}
