#include "support/RealInput.h"
#include "tests/editor/WheelHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
    using juce::ModifierKeys;

    // Holds a modifier state for the whole process (snapValue reads the global
    // one) and puts the old one back.
    struct ScopedModifiers
    {
        explicit ScopedModifiers (ModifierKeys mods)
            : saved (ModifierKeys::currentModifiers)
        {
            ModifierKeys::currentModifiers = mods;
        }
        ~ScopedModifiers() { ModifierKeys::currentModifiers = saved; }
        ModifierKeys saved;
    };

    // Floats through the parameters and the wheel's doubles.
    constexpr double valueTolerance = 1e-6;
} // namespace

//==============================================================================
TEST (SnapSlider, NameTellsWhichWheel)
{
    const struct
    {
        const char* name;
        int wheelIndex;
    } cases[] = { { "mainWheelPar", 0 }, { "timbWheelPar", 1 }, { "mainGravityPar", -1 }, { "", -1 }, { "mainwheelpar", -1 } };

    juce::SnapSlider slider (nullptr);
    EXPECT_EQ (slider.wheelIndex, -1);
    EXPECT_EQ (slider.snapTo, 0.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setName (c.name);
        EXPECT_EQ (slider.getName(), c.name);
        EXPECT_EQ (slider.wheelIndex, c.wheelIndex);
    }
}

// Whole steps of 1/snapTo from the centre, truncated toward it.
TEST (SnapSlider, SnapsToStepsTowardTheCentre)
{
    const struct
    {
        double snapTo, attempted, expected;
        bool shift;
    } cases[] = {
        { 12.0, 0.58, 0.5, false },
        { 12.0, 0.59, 0.5 + 1.0 / 12.0, false },
        { 12.0, 0.42, 0.5, false },
        { 12.0, 0.41, 0.5 - 1.0 / 12.0, false },
        { 12.0, 0.0, 0.0, false },
        { 12.0, 1.0, 1.0, false },
        { 12.0, 0.99, 0.5 + 5.0 / 12.0, false },
        { 48.0, 0.53, 0.5 + 1.0 / 48.0, false },
        { 2.0, 0.74, 0.5, false },
        { 2.0, 0.76, 0.5, false },
        { 12.0, 0.59, 0.59, true }, // Shift held: free
        { 0.0, 0.59, 0.59, false }, // snapping off
        { -4.0, 0.59, 0.59, false },
    };

    juce::SnapSlider slider (nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("snapTo " + juce::String (c.snapTo) + ", " + juce::String (c.attempted) + (c.shift ? ", Shift" : ""));
        ScopedModifiers mods (c.shift ? ModifierKeys (ModifierKeys::shiftModifier) : ModifierKeys());
        slider.snapTo = c.snapTo;
        EXPECT_NEAR (slider.snapValue (c.attempted, juce::Slider::absoluteDrag), c.expected, 1e-12);
    }
}

//==============================================================================
TEST (SnapSlider, RightClickOpensEntryWithTheWheelsShift)
{
    const struct
    {
        float rangeIndex, wheelValue;
        const char* shown;
    } cases[] = { { 4.0f, 7.0f / 24.0f + 0.5f, "7.00" }, { 4.0f, 0.0f, "-12.0" }, { 3.0f, 0.5f, "0.00" }, { 0.0f, 0.75f, "0.500" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        WheelHarness wheel;
        wheel.set (ParameterIds::mainRange, c.rangeIndex, ParameterIds::mainWheelPar, c.wheelValue);
        wheel.press (ModifierKeys (ModifierKeys::rightButtonModifier));

        auto* entry = wheel.slider.valueEntry.get();
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getParentComponent(), &wheel.slider);
        EXPECT_TRUE (entry->isVisible());
        EXPECT_EQ (entry->getText(), c.shown);
        EXPECT_EQ (entry->getName(), "mainWheelPar");
        EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (101, 145, 128, 40));
        EXPECT_EQ (entry->findColour (juce::TextEditor::backgroundColourId), juce::Colour (20, 0, 51));
        EXPECT_EQ (entry->findColour (juce::TextEditor::textColourId), juce::Colour (248, 248, 255));
        EXPECT_EQ (entry->getFont().getTypefacePtr(), wheel.slider.entryFont.getTypefacePtr());
        EXPECT_FLOAT_EQ (entry->getFont().getHeight(), 28.0f);

        auto* label = wheel.slider.entryLabel.get();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), "enter value");
        EXPECT_EQ (label->getName(), "input");
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (101, 115, 128, 20));
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (128, 128, 128));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 20.0f);

        // Above the entry in the stack; a right-click moves nothing.
        EXPECT_GT (wheel.slider.getIndexOfChildComponent (label), wheel.slider.getIndexOfChildComponent (entry));
        EXPECT_EQ (wheel.slider.getThumbBeingDragged(), -1);
    }
}

TEST (SnapSlider, EntryTakesOnlyArithmeticUpToTwentyCharacters)
{
    WheelHarness wheel;
    wheel.press (ModifierKeys (ModifierKeys::rightButtonModifier));
    auto& entry = *wheel.slider.valueEntry;

    entry.selectAll();
    entry.insertTextAtCaret ("1a2 b+x3*(4)/5.6-7=");
    EXPECT_EQ (entry.getText(), "12+3*4/5.6-7");

    entry.selectAll();
    entry.insertTextAtCaret ("1234567890123456789012345");
    EXPECT_EQ (entry.getText(), "12345678901234567890");
}

// Only the two wheels take typed values, whatever the click.
TEST (SnapSlider, NoEntryOnOtherSliders)
{
    for (const char* name : { "mainGravityPar", "" })
        for (const int flags : { (int) ModifierKeys::rightButtonModifier, ModifierKeys::ctrlModifier | ModifierKeys::leftButtonModifier })
        {
            SCOPED_TRACE (juce::String (name) + " flags " + juce::String (flags));
            WheelHarness slider (name);
            slider.press (ModifierKeys (flags));
            EXPECT_EQ (slider.slider.valueEntry, nullptr);
            EXPECT_EQ (slider.slider.entryLabel, nullptr);
        }
}

//==============================================================================
// Typed values: the wheel lands on the typed shift in the narrowest range from
// the current one up, heard after one block; or "out of range"; or, for text
// that does not parse, the entry stays open.
TEST (SnapSlider, TypedValuesJumpTheWheel)
{
    enum Outcome
    {
        applied,
        outOfRange,
        stillOpen
    };

    const struct
    {
        const char* text;
        float startRange;
        Outcome outcome;
        int range; // range index afterwards
        double value; // wheel value afterwards
        const char* wheel = ParameterIds::mainWheelPar;
    } cases[] = {
        { "7", 3.0f, applied, 4, 7.0 / 24.0 + 0.5 },
        { "6", 3.0f, applied, 3, 1.0 },
        { "-6", 3.0f, applied, 3, 0.0 },
        { "2", 5.0f, applied, 5, 2.0 / 48.0 + 0.5 }, // never narrows
        { "24", 0.0f, applied, 5, 1.0 },
        { "24", 3.0f, applied, 5, 1.0 },
        { "12/2", 3.0f, applied, 3, 1.0 },
        { "3*4", 3.0f, applied, 4, 1.0 },
        { "-7.5", 3.0f, applied, 4, -7.5 / 24.0 + 0.5 },
        { "0.5", 0.0f, applied, 0, 0.75 },
        { "3", 2.7f, applied, 2, 1.0 }, // the heard range is the truncated one
        { "-3", 1.0f, applied, 2, 0.0, ParameterIds::timbWheelPar },
        { "25", 3.0f, outOfRange, 3, 0.5 },
        { "30", 5.0f, outOfRange, 5, 0.5 },
        { "1/0", 3.0f, outOfRange, 3, 0.5 },
        { "0/0", 3.0f, outOfRange, 3, 0.5 },
        { "3+", 3.0f, stillOpen, 3, 0.5 },
        { "*", 3.0f, stillOpen, 3, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\" from range " + juce::String (c.startRange) + " on " + c.wheel);
        const bool pitch = juce::String (c.wheel) == ParameterIds::mainWheelPar;
        const char* rangeId = pitch ? ParameterIds::mainRange : ParameterIds::timbRange;

        WheelHarness wheel (c.wheel);
        if (! pitch)
            wheel.harness.setPlain (ParameterIds::toggleSize, 1.0f);
        wheel.set (rangeId, c.startRange, c.wheel, 0.5f);
        wheel.typeAndReturn (c.text);
        wheel.runBlock();

        auto& slider = wheel.slider;
        const auto& processorWheel = pitch ? wheel.harness.processor.mainWheel : wheel.harness.processor.timbWheel;

        EXPECT_FLOAT_EQ (wheel.harness.plain (rangeId), c.outcome == stillOpen ? c.startRange : (float) c.range);
        EXPECT_NEAR (wheel.harness.plain (c.wheel), c.value, valueTolerance);
        EXPECT_NEAR (processorWheel.position, c.value, valueTolerance) << "heard within one block";
        EXPECT_EQ (processorWheel.rangeSemitones, wheelRanges[(size_t) c.range]);

        ASSERT_NE (slider.entryLabel, nullptr);
        ASSERT_NE (slider.valueEntry, nullptr); // deleted only when the focus goes
        if (c.outcome == stillOpen)
        {
            EXPECT_TRUE (slider.valueEntry->isVisible());
            EXPECT_EQ (slider.valueEntry->getText(), c.text);
            EXPECT_EQ (slider.entryLabel->getText(), "enter value");
            EXPECT_FALSE (slider.isTimerRunning());
            continue;
        }

        EXPECT_FALSE (slider.valueEntry->isVisible());
        EXPECT_TRUE (slider.isTimerRunning());
        EXPECT_EQ (slider.getTimerInterval(), 1000);
        EXPECT_EQ (slider.entryLabel->getText(), c.outcome == outOfRange ? "out of range" : "enter value");
        EXPECT_EQ (slider.entryLabel->findColour (juce::Label::textColourId),
                   c.outcome == outOfRange ? juce::Colour (211, 211, 211) : juce::Colour (128, 128, 128));
    }
}

// The range parameter is read as the index the processor hears, kept to the
// six ranges; a value that is not a number keeps the wheel's current range.
TEST (SnapSlider, TypedValueSurvivesOddRangeValues)
{
    const struct
    {
        float rawRange;
        int expectedRange;
        double expectedValue;
    } cases[] = {
        { 1.0e9f, 5, 2.0 / 48.0 + 0.5 },
        { -3.0f, 0, 1.0 },
        { std::numeric_limits<float>::quiet_NaN(), 3, 2.0 / 12.0 + 0.5 },
        { std::numeric_limits<float>::infinity(), 3, 2.0 / 12.0 + 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rawRange);
        WheelHarness wheel;
        wheel.set (ParameterIds::mainRange, 3.0f, ParameterIds::mainWheelPar, 0.5f);

        // Only a broken host or state gets such a value past the parameter.
        wheel.harness.processor.valueTreeState.getRawParameterValue (ParameterIds::mainRange)->store (c.rawRange);
        wheel.slider.applyTypedValue (0, c.rawRange < 0.0f ? 1.0f : 2.0f);
        wheel.runBlock();

        EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::mainRange), (float) c.expectedRange);
        EXPECT_NEAR (wheel.harness.plain (ParameterIds::mainWheelPar), c.expectedValue, valueTolerance);
        EXPECT_NEAR (wheel.harness.processor.mainWheel.position, c.expectedValue, valueTolerance);
    }
}

TEST (SnapSlider, TypedValueOnNoWheelChangesNothing)
{
    WheelHarness wheel;
    wheel.set (ParameterIds::mainRange, 3.0f, ParameterIds::mainWheelPar, 0.5f);
    for (const int index : { -1, 2, 99 })
        wheel.slider.applyTypedValue (index, 1.0f);
    wheel.runBlock();

    EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::mainRange), 3.0f);
    EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::mainWheelPar), 0.5f);
    EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::timbWheelPar), 0.5f);
    EXPECT_NEAR (wheel.harness.processor.mainWheel.position, 0.5, valueTolerance);
}

// Escape and a lost focus close the entry at once without a change; the label
// goes a second later; a new entry stops a pending removal.
TEST (SnapSlider, EscapeAndFocusLossCloseWithoutChange)
{
    for (const bool escape : { true, false })
    {
        SCOPED_TRACE (escape ? "Escape" : "focus lost");
        WheelHarness wheel;
        wheel.set (ParameterIds::mainRange, 3.0f, ParameterIds::mainWheelPar, 0.25f);
        auto& slider = wheel.slider;

        wheel.press (ModifierKeys (ModifierKeys::rightButtonModifier));
        slider.valueEntry->selectAll();
        slider.valueEntry->insertTextAtCaret ("5");
        if (escape)
            slider.textEditorEscapeKeyPressed (*slider.valueEntry);
        else
            slider.textEditorFocusLost (*slider.valueEntry);
        wheel.runBlock();

        EXPECT_EQ (slider.valueEntry, nullptr);
        EXPECT_EQ (slider.getNumChildComponents(), 1);
        ASSERT_NE (slider.entryLabel, nullptr);
        EXPECT_TRUE (slider.isTimerRunning());
        EXPECT_EQ (slider.getTimerInterval(), 1000);
        EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::mainRange), 3.0f);
        EXPECT_FLOAT_EQ (wheel.harness.plain (ParameterIds::mainWheelPar), 0.25f);
        EXPECT_NEAR (wheel.harness.processor.mainWheel.position, 0.25, valueTolerance);

        // Opening again replaces the label and cancels its pending removal.
        wheel.press (ModifierKeys (ModifierKeys::rightButtonModifier));
        EXPECT_FALSE (slider.isTimerRunning());
        EXPECT_EQ (slider.getNumChildComponents(), 2);
        slider.textEditorEscapeKeyPressed (*slider.valueEntry);

        slider.timerCallback();
        EXPECT_EQ (slider.entryLabel, nullptr);
        EXPECT_FALSE (slider.isTimerRunning());
        EXPECT_EQ (slider.getNumChildComponents(), 0);
    }
}

// The label really goes by itself, a second after the entry closed.
TEST (SnapSlider, LabelGoesOneSecondAfterClosing)
{
    WheelHarness wheel;
    wheel.press (ModifierKeys (ModifierKeys::rightButtonModifier));
    // The label stays on a one-second timer, then goes by itself. JUCE's timer
    // thread counts the time since it last woke against a newly started timer,
    // so on a loaded machine the callback may come a few hundred ms early; the
    // wall time is therefore not measured here, only that the timer is the
    // second one and that the label really goes without further calls.
    wheel.slider.textEditorEscapeKeyPressed (*wheel.slider.valueEntry);

    EXPECT_NE (wheel.slider.entryLabel, nullptr);
    EXPECT_TRUE (wheel.slider.isTimerRunning());
    EXPECT_EQ (wheel.slider.getTimerInterval(), 1000);

    RealInput::settleUntil ([&]
                            { return wheel.slider.entryLabel == nullptr; });

    EXPECT_EQ (wheel.slider.entryLabel, nullptr);
    EXPECT_FALSE (wheel.slider.isTimerRunning());
}

//==============================================================================
// The typed jump reaches the audio thread as a posted request: with blocks
// running on another thread all the while, every typed value is heard, at
// rest, in the first block that starts after it was typed.
TEST (SnapSlider, TypedValueIsHeardWithinOneBlockWhileAudioRuns)
{
    constexpr int tries = 1000;
    constexpr int samplesPerBlock = 64;

    TarvendaleAudioProcessor processor;
    processor.prepareToPlay (48000.0, samplesPerBlock);
    processor.setParameterFromValue (ParameterIds::mainRange, 5.0f);
    juce::SnapSlider slider (&processor);
    slider.setName (ParameterIds::mainWheelPar);

    std::atomic<int> typed { -1 }; // index of the last value typed
    std::atomic<int> blockSaw { -1 }; // `typed` as the last finished block found it at its start
    std::atomic<double> heard { 0.0 }; // the wheel position at that block's end
    std::atomic<bool> stop { false };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            const int seen = typed.load (std::memory_order_acquire);
            buffer.clear();
            processor.processBlock (buffer, midi);
            heard.store (processor.mainWheel.position);
            blockSaw.store (seen, std::memory_order_release);
        } });

    int heardAtOnce = 0;
    for (int t = 0; t < tries; ++t)
    {
        const float semitones = (float) ((t * 7) % 41 - 20); // -20..20, never the same twice running
        slider.applyTypedValue (0, semitones);
        typed.store (t, std::memory_order_release);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (blockSaw.load (std::memory_order_acquire) < t && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        if (std::abs (heard.load() - (semitones / 48.0 + 0.5)) < valueTolerance)
            ++heardAtOnce;
    }

    stop.store (true);
    audio.join();
    EXPECT_EQ (heardAtOnce, tries);
}
