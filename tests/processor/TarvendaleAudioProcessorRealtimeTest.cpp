#include "editor/FollowDial.h"
#include "editor/Keyboard.h"
#include "editor/LEDlight.h"
#include "editor/MainRotaryDraw.h"
#include "editor/RotaryDisplayTick.h"
#include "editor/SnapSlider.h"
#include "processor/ProcessorHarness.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
    using juce::MidiMessage;

    constexpr int maximumBlockSize = 4096;

    // Random MIDI for one block: notes on and off (velocity 0 included),
    // controllers and, when allowed, pitch-bend.
    void addRandomMidi (std::mt19937& rng, juce::MidiBuffer& midi, int numSamples, bool withPitchBend)
    {
        std::uniform_int_distribution<int> count (0, 6), note (0, 127), velocity (0, 127), kind (0, 9);
        std::uniform_int_distribution<int> position (0, std::max (0, numSamples - 1)), bend (0, 16383);

        for (int i = count (rng); --i >= 0;)
        {
            const int k = kind (rng);
            MidiMessage m = k < 4   ? MidiMessage::noteOn (1 + k, note (rng), (juce::uint8) velocity (rng))
                            : k < 7 ? MidiMessage::noteOff (1, note (rng))
                            : k < 8 ? MidiMessage::controllerEvent (1, 1, 64)
                                    : MidiMessage::pitchWheel (1, bend (rng));
            if (m.isPitchWheel() && ! withPitchBend)
                m = MidiMessage::noteOff (2, note (rng));
            midi.addEvent (m, position (rng));
        }
    }

    // A host-side parameter change between blocks, any of the sixteen.
    void changeRandomParameter (std::mt19937& rng, TarvendaleAudioProcessor& p)
    {
        std::uniform_int_distribution<int> index (0, ParameterIds::count - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        p.getParameters()[index (rng)]->setValueNotifyingHost (value (rng));
    }

    struct Totals
    {
        size_t allocations = 0, locks = 0, waits = 0, blocks = 0;
    };

    // Runs many random blocks; counts what processBlock does on this thread.
    Totals runRandomBlocks (ProcessorHarness& h, std::uint32_t seed, int numBlocks, bool withPitchBend)
    {
        std::mt19937 rng (seed);
        std::uniform_int_distribution<int> size (0, maximumBlockSize), coin (0, 9);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, maximumBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        Totals totals;

        for (int b = 0; b < numBlocks; ++b)
        {
            const int n = coin (rng) == 0 ? (coin (rng) < 5 ? 0 : maximumBlockSize) : size (rng);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, sample (rng));
            midi.clear();
            addRandomMidi (rng, midi, n, withPitchBend);
            if (coin (rng) == 0)
                h.processor.fadeInGain = 0.0f; // as the editor's MIDI button does

            const bool bypassed = coin (rng) == 0;
            const bool automate = coin (rng) < 3;
            {
                // A VST3 host applies automation on its audio thread just before
                // the block: the range listener runs there too. JUCE's parameter
                // notifications lock, so locks are counted for the block alone.
                AllocationCounter::Scope allocations;
                if (automate)
                    changeRandomParameter (rng, h.processor);

                LockCounter::Scope locks;
                if (bypassed)
                    h.processor.processBlockBypassed (buffer, midi);
                else
                    h.processor.processBlock (buffer, midi);
                totals.allocations += allocations.allocations();
                totals.locks += locks.locks();
                totals.waits += locks.waits();
            }
            ++totals.blocks;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ADD_FAILURE() << "non-finite output in block " << b;
        }
        return totals;
    }
}

TEST (TarvendaleAudioProcessorRealtime, ProcessingNeverAllocatesLocksOrWaits)
{
    struct Case
    {
        double rate;
        std::uint32_t seed;
    };
    const Case cases[] = { { 44100.0, 1 }, { 96000.0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ProcessorHarness h (c.rate);
        h.processor.prepareToPlay (c.rate, 512);
        const auto totals = runRandomBlocks (h, c.seed, 150, false);
        EXPECT_EQ (totals.allocations, 0u);
        EXPECT_EQ (totals.locks, 0u);
        EXPECT_EQ (totals.waits, 0u);
    }
}

// Pitch-bend sets the pitch wheel's parameter with a host gesture from the audio
// thread. JUCE's parameter notifies its listeners under its own listener lock
// (uncontended unless a listener is being added at that moment); the processor
// takes none of its own, and nothing allocates.
TEST (TarvendaleAudioProcessorRealtime, PitchBendAllocatesNothingAndLocksOnlyInJuceListeners)
{
    ProcessorHarness h;
    const auto totals = runRandomBlocks (h, 3, 150, true);
    EXPECT_EQ (totals.allocations, 0u);
    EXPECT_EQ (totals.waits, 0u);
    RecordProperty ("juceListenerLocks", (int) totals.locks);

    // the locks come from the parameter notifications alone
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::pitchWheel (1, 1000), 0);
    LockCounter::Scope locks;
    h.processor.processBlock (buffer, midi);
    const auto perBend = locks.locks();
    EXPECT_GT (perBend, 0u);
    EXPECT_LE (perBend, 6u) << "begin, value and end notifications";
    RecordProperty ("locksPerPitchBend", (int) perBend);
}

// The editor's polling controls read and decay the processor's shared fields on
// the message thread while the audio thread runs, and a wheel takes typed
// values: the blocks still allocate, lock and wait on nothing.
TEST (TarvendaleAudioProcessorRealtime, ProcessingStaysFreeWhileTheControlsTickAndPaint)
{
    ProcessorHarness h;
    FollowDial pitchDial, timbreDial;
    Keyboard keyboard;
    LEDlight inputLight (&h.processor, &h.processor.inputLevel), midiLight (&h.processor, &h.processor.midiActivity);

    MainRotaryDraw wheelLook;
    RotaryDisplayTick rangeLook;
    juce::SnapSlider wheel (&h.processor), rangeRing (&h.processor);

    pitchDial.setPluginInfo (&h.processor, 0);
    timbreDial.setPluginInfo (&h.processor, 1);
    keyboard.audioProcessor = &h.processor;
    wheel.setName (ParameterIds::mainWheelPar);
    rangeRing.snapTo = 48.0;
    for (auto* slider : { &wheel, &rangeRing })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
    wheel.setLookAndFeel (&wheelLook);
    rangeRing.setLookAndFeel (&rangeLook);
    juce::Component* controls[] = { &pitchDial, &timbreDial, &keyboard, &inputLight, &midiLight, &wheel, &rangeRing };
    for (auto* c : controls)
        c->setSize (223, 223);

    std::atomic<bool> audioDone { false };
    Totals totals;
    std::thread audio ([&]
                       {
                           totals = runRandomBlocks (h, 4, 150, false);
                           audioDone = true; });

    juce::Image canvas (juce::Image::ARGB, 223, 223, true);
    int frames = 0;
    while (! audioDone.load())
    {
        pitchDial.timerCallback();
        timbreDial.timerCallback();
        inputLight.timerCallback();
        midiLight.timerCallback();
        wheel.applyTypedValue (0, (float) (frames % 25 - 12));
        juce::Graphics g (canvas);
        for (auto* c : controls)
            c->paintEntireComponent (g, false);
        ++frames;
    }
    audio.join();
    wheel.setLookAndFeel (nullptr);
    rangeRing.setLookAndFeel (nullptr);

    EXPECT_EQ (totals.blocks, 150u);
    EXPECT_GT (frames, 0);
    EXPECT_EQ (totals.allocations, 0u);
    EXPECT_EQ (totals.locks, 0u);
    EXPECT_EQ (totals.waits, 0u);
}
