#include "processor/ProcessorHarness.h"
#include "shifter/ShifterVoice.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Ratios are expected in equal temperament, 2^(s/12). The bank's constant
    // sits 4.5e-8 above ln 2 / 12, so at up to 36 semitones the two differ by
    // 1.6e-6 of the ratio; float exp adds an ulp or two.
    constexpr float equalTemperamentTolerance = 2.5e-6f;

    // One float ulp at 2, twice: far below the 1.1e-6 by which the bank's own
    // constant puts twelve semitones above 2.
    constexpr float ulpsAtTwo = 2.5e-7f;

    float equalTempered (float semitones) { return (float) std::pow (2.0, semitones / 12.0); }

    // A bank prepared at 44.1 kHz inside a processor whose mode and slots the
    // test sets directly.
    struct BankHarness
    {
        TarvendaleAudioProcessor processor;
        ShifterBank& bank = *processor.shifterBank;

        BankHarness() { processor.prepareToPlay (44100.0, 512); }

        // One frame; returns the wet frame.
        std::array<float, 2> frame (float a, float b, float left = 0.5f, float right = -0.25f, int channels = 2)
        {
            bank.mainSemitones = a;
            bank.timbreSemitones = b;
            const float in[2] = { left, right };
            std::array<float, 2> out { 99.0f, 99.0f };
            bank.processFrame (in, out.data(), channels);
            return out;
        }
    };
}

TEST (ShifterBank, GivesEachVoiceItsPitchRatioAndFormantFactor)
{
    // Pitch ratio 2^((A + s)/12) with s the note's transposition (0 in Single
    // mode); formant factor 2^((A - B)/12), the note cancelling out, or exactly
    // 1 with the timbre side closed.
    struct Case
    {
        const char* what;
        bool single;
        bool timbre;
        float a, b, slotSemitones;
    };
    const Case cases[] = {
        { "single, +12, timbre on", true, true, 12.0f, 0.0f, 0.0f },
        { "single, +12, timbre +12", true, true, 12.0f, 12.0f, 0.0f },
        { "single, -7, timbre +5", true, true, -7.0f, 5.0f, 0.0f },
        { "single, timbre off", true, false, 7.0f, -5.0f, 0.0f },
        { "multi, note +12", false, true, 0.0f, 0.0f, 12.0f },
        { "multi, note -12, wheel +5, timbre +5", false, true, 5.0f, 5.0f, -12.0f },
        { "multi, note +7, wheel 0, timbre +4", false, true, 0.0f, 4.0f, 7.0f },
        { "multi, note -5, wheel +3, timbre -6", false, true, 3.0f, -6.0f, -5.0f },
        { "multi, note +24, wheel -2.5, timbre +9.5", false, true, -2.5f, 9.5f, 24.0f },
        { "multi, note +7, timbre off", false, false, 2.0f, 3.0f, 7.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BankHarness h;
        h.processor.midiSingle = c.single;
        h.processor.timbreActive = c.timbre;
        auto& slot = h.processor.noteSlots[0];
        slot.active = true;
        slot.voiceIndex = 0;
        slot.level = 1.0f;
        slot.semitones = c.slotSemitones;

        h.frame (c.a, c.b);
        const auto& voice = *h.bank.voices[0];
        const float ratio = equalTempered (c.a + (c.single ? 0.0f : c.slotSemitones));
        EXPECT_NEAR (voice.targetRatio, ratio, ratio * equalTemperamentTolerance);
        if (! c.timbre)
        {
            EXPECT_EQ (voice.formantFactor, 1.0f) << "exactly 1 with the timbre side closed";
        }
        else
        {
            const float formant = equalTempered (c.a - c.b);
            EXPECT_NEAR (voice.formantFactor, formant, formant * equalTemperamentTolerance);
        }
    }
}

TEST (ShifterBank, TwelveSemitonesUseThePlugInsOwnConstant)
{
    // exp (12 x 0.05776231) = 2.0000011 rather than 2: the plug-in's literal,
    // not ln 2 / 12, in the pitch ratio and the formant factor alike.
    constexpr float twelveSemitones = 2.0000011f;
    BankHarness h;
    h.processor.midiSingle = true;
    h.processor.timbreActive = true;
    h.frame (12.0f, 0.0f);
    EXPECT_NEAR (h.bank.voices[0]->targetRatio, twelveSemitones, ulpsAtTwo);
    EXPECT_NEAR (h.bank.voices[0]->formantFactor, twelveSemitones, ulpsAtTwo);
}

TEST (ShifterBank, WeighsEachMultiModeVoiceByItsLevel)
{
    // Two identical banks fed the same frames: slot levels 1 and w.
    struct Case
    {
        float level;
        float weight;
    };
    const Case cases[] = { { 0.5f, 0.5f }, { -0.3f, 0.0f }, { 1.0f, 1.0f } };
    const auto input = signals::sine (3 * 2048, 300.0, 44100.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        BankHarness full, weighted;
        for (auto* h : { &full, &weighted })
        {
            h->processor.midiSingle = false;
            auto& slot = h->processor.noteSlots[3];
            slot.active = true;
            slot.voiceIndex = 3;
            slot.semitones = 5.0f;
            slot.level = h == &full ? 1.0f : c.level;
        }

        for (float x : input)
        {
            const auto a = full.frame (0.0f, 0.0f, x, x);
            const auto b = weighted.frame (0.0f, 0.0f, x, x);
            ASSERT_EQ (b[0], a[0] * c.weight);
            ASSERT_EQ (b[1], a[1] * c.weight);
        }
    }
}

TEST (ShifterBank, SilentWithoutVoicesToRun)
{
    BankHarness multi;
    multi.processor.midiSingle = false; // no active slot
    for (int i = 0; i < 5000; ++i)
    {
        const auto out = multi.frame (3.0f, 0.0f);
        ASSERT_EQ (out[0], 0.0f);
        ASSERT_EQ (out[1], 0.0f);
    }

    TarvendaleAudioProcessor unprepared;
    const float in[2] = { 1.0f, 1.0f };
    float out[2] = { 5.0f, 5.0f };
    unprepared.shifterBank->processFrame (in, out, 2);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
}

TEST (ShifterBank, MonoFrameLeavesTheSecondChannelSilent)
{
    BankHarness h;
    const auto input = signals::sine (3 * 2048, 300.0, 44100.0);
    float energy = 0.0f;
    for (float x : input)
    {
        const auto out = h.frame (0.0f, 0.0f, x, 1.0f, 1);
        ASSERT_EQ (out[1], 0.0f);
        energy += out[0] * out[0];
    }
    EXPECT_GT (energy, 1.0f) << "channel 0 carries the shifted signal";
}

TEST (ShifterBank, PreparationRebuildsTheVoicesForTheNewRate)
{
    TarvendaleAudioProcessor p;
    for (const auto& v : p.shifterBank->voices)
        EXPECT_EQ (v, nullptr) << "no voices before the first preparation";

    p.prepareToPlay (44100.0, 512);
    const auto* first = p.shifterBank->voices[0].get();
    ASSERT_NE (first, nullptr);
    p.prepareToPlay (96000.0, 512);
    for (const auto& v : p.shifterBank->voices)
        ASSERT_NE (v, nullptr);
    EXPECT_EQ (p.shifterBank->voices[0]->frameSize, 4096);
}
