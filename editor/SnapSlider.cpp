#include "editor/SnapSlider.h"

#include "editor/JuceCompat.h"
#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <cmath>

namespace
{
    // Entry and label geometry, in the slider's own pixels: a 128 x 40 box on the
    // centre, its label 20 high ending 10 above it.
    constexpr int entryWidth = 128;
    constexpr int entryHeight = 40;
    constexpr int labelHeight = 20;
    constexpr int labelGap = 10;
    constexpr float entryTextHeight = 28.0f;
    constexpr float labelTextHeight = 20.0f;

    // At most this many characters, and only these: numbers and + - * / arithmetic.
    constexpr int maxEntryLength = 20;
    constexpr const char* entryCharacters = "1234567890./*-+";

    // The shift shown when the entry opens, in significant figures ("7.00", "-12.0").
    constexpr int shownFigures = 3;

    // The label goes this long after the entry closed, in ms.
    constexpr int labelLingerMs = 1000;

    const juce::Colour entryBackground { 20, 0, 51 };
    const juce::Colour entryText { 248, 248, 255 }; // ghost white
    const juce::Colour labelText { 128, 128, 128 }; // grey
    const juce::Colour warningText { 211, 211, 211 }; // light grey

    // A right-click, or any click with Ctrl held, opens the entry, on every
    // platform (JUCE's own popup-menu click is the right button alone on Linux).
    constexpr int entryClickFlags = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;

    Wheel& wheelOf (TarvendaleAudioProcessor& processor, int index)
    {
        return index == 0 ? processor.mainWheel : processor.timbWheel;
    }

    // The range index the processor hears: the range parameter truncated, kept to
    // the table; a value that is not a number keeps the wheel's current range.
    int heardRangeIndex (TarvendaleAudioProcessor& processor, int index, const char* rangeId)
    {
        const float value = processor.valueTreeState.getRawParameterValue (rangeId)->load();
        const int last = (int) wheelRanges.size() - 1;

        if (std::isfinite (value))
            return (int) juce::jlimit (0.0f, (float) last, value);

        const double current = wheelOf (processor, index).rangeSemitones;
        for (int i = 0; i <= last; ++i)
            if (wheelRanges[(size_t) i] == current)
                return i;

        return 0;
    }
} // namespace

namespace juce
{
    //==============================================================================
    // Set-up (may allocate)

    SnapSlider::SnapSlider (TarvendaleAudioProcessor* processor)
        : audioProcessor (processor)
    {
        entryFont = JuceCompat::makeFont (typefaces->display, entryTextHeight);
    }

    void SnapSlider::setName (const String& name)
    {
        Component::setName (name);

        if (name == ParameterIds::mainWheelPar)
            wheelIndex = 0;
        else if (name == ParameterIds::timbWheelPar)
            wheelIndex = 1;
        else
            wheelIndex = -1;
    }

    //==============================================================================
    // Mouse and snapping

    void SnapSlider::mouseDown (const MouseEvent& e)
    {
        if (wheelIndex != -1 && (e.mods.getRawFlags() & entryClickFlags) != 0)
            openEntry();

        // A right-click belongs to the entry alone; a Ctrl-click also drags.
        if (! e.mods.isRightButtonDown())
            Slider::mouseDown (e);
    }

    double SnapSlider::snapValue (double attemptedValue, DragMode)
    {
        if (snapTo <= 0.0 || ModifierKeys::currentModifiers.isShiftDown())
            return attemptedValue;

        // Whole steps from the centre, truncated toward it, so the centre step is
        // twice as wide as the others and the ends stay reachable.
        const auto steps = (int) ((attemptedValue - 0.5) * snapTo);
        return steps / snapTo + 0.5;
    }

    //==============================================================================
    // The typed-value entry

    void SnapSlider::openEntry()
    {
        const int w = getWidth();
        const int h = getHeight();

        valueEntry = std::make_unique<TextEditor> (getName());
        addAndMakeVisible (*valueEntry);
        valueEntry->setCaretVisible (true);
        valueEntry->setInputRestrictions (maxEntryLength, entryCharacters);
        valueEntry->setJustification (Justification::centred);
        valueEntry->setFont (entryFont.withHeight (entryTextHeight));

        const Wheel& wheel = wheelOf (*audioProcessor, wheelIndex);
        const float shift = (float) wheel.rangeSemitones * ((float) wheel.position - 0.5f);
        valueEntry->setText (String::toDecimalStringWithSignificantFigures (shift, shownFigures), true);

        valueEntry->setIndents (0, 0);
        valueEntry->setColour (TextEditor::backgroundColourId, entryBackground);
        valueEntry->setColour (TextEditor::textColourId, entryText);
        valueEntry->setBounds (w / 2 - entryWidth / 2, h / 2 - entryHeight / 2, entryWidth, entryHeight);
        valueEntry->setWantsKeyboardFocus (true);
        valueEntry->grabKeyboardFocus();
        valueEntry->addListener (this);

        entryLabel = std::make_unique<Label> ("input", "enter value");
        entryLabel->setFont (entryFont.withHeight (labelTextHeight));
        entryLabel->setJustificationType (Justification::centred);
        entryLabel->setBounds (w / 2 - entryWidth / 2, h / 2 - entryHeight / 2 - labelGap - labelHeight, entryWidth, labelHeight);
        entryLabel->setColour (Label::textColourId, labelText);
        addAndMakeVisible (*entryLabel);

        // A removal still pending for an older label must not take this one.
        stopTimer();
    }

    void SnapSlider::textEditorReturnKeyPressed (TextEditor& entry)
    {
        String parseError;
        const Expression expression (entry.getText(), parseError);

        // Text that does not parse stays in the open entry for the user to mend.
        if (parseError.isNotEmpty())
            return;

        applyTypedValue (wheelIndex, (float) expression.evaluate());

        // Hiding takes the focus away; the focus loss that follows deletes the entry.
        entry.setVisible (false);
        startTimer (labelLingerMs);
    }

    void SnapSlider::textEditorEscapeKeyPressed (TextEditor&)
    {
        closeEntry();
    }

    void SnapSlider::textEditorFocusLost (TextEditor&)
    {
        closeEntry();
    }

    void SnapSlider::closeEntry()
    {
        valueEntry.reset();
        startTimer (labelLingerMs);
    }

    void SnapSlider::timerCallback()
    {
        entryLabel.reset();
        stopTimer();
    }

    void SnapSlider::applyTypedValue (int indexOfWheel, float semitones)
    {
        if (indexOfWheel != 0 && indexOfWheel != 1)
            return;

        const char* rangeId = indexOfWheel == 0 ? ParameterIds::mainRange : ParameterIds::timbRange;
        const char* wheelId = indexOfWheel == 0 ? ParameterIds::mainWheelPar : ParameterIds::timbWheelPar;

        // The narrowest range from the current one up that holds the shift: a typed
        // value widens a wheel, never narrows it. Not a number fits none.
        for (int i = heardRangeIndex (*audioProcessor, indexOfWheel, rangeId); i < (int) wheelRanges.size(); ++i)
        {
            const auto width = (float) wheelRanges[(size_t) i];
            if (! (std::abs (semitones) <= width * 0.5f))
                continue;

            const float value = jlimit (0.0f, 1.0f, semitones / width + 0.5f);

            // The range first, also when it stays (a fractional value becomes whole):
            // its listener rescales the wheel. Then the setting, then the jump, which
            // the audio thread makes at the start of its next block, so the shift is
            // heard at once, without a glide.
            audioProcessor->setParameterFromValue (rangeId, (float) i);
            audioProcessor->setParameterFromValue (wheelId, value);
            audioProcessor->requestWheelJump (indexOfWheel, value);
            return;
        }

        if (entryLabel != nullptr)
        {
            entryLabel->setColour (Label::textColourId, warningText);
            entryLabel->setText ("out of range", dontSendNotification);
            entryLabel->repaint();
        }

        startTimer (labelLingerMs);
    }
} // namespace juce
