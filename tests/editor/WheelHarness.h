#pragma once

// A wheel as the main panel makes it, for the SnapSlider tests: a SnapSlider
// named by its parameter, 330 x 330, drawn by the wheel look, on a prepared
// processor.

#include "editor/MainRotaryDraw.h"
#include "editor/SnapSlider.h"
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

struct WheelHarness
{
    explicit WheelHarness (const char* name = ParameterIds::mainWheelPar)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setName (name);
        slider.setSize (330, 330);
        slider.setLookAndFeel (&look);
    }

    ~WheelHarness() { slider.setLookAndFeel (nullptr); }

    // Range index and wheel value, with the wheels put at rest on them.
    void set (const char* rangeId, float rangeValue, const char* wheelId, float wheelValue)
    {
        harness.setPlain (rangeId, rangeValue);
        harness.setPlain (wheelId, wheelValue);
        harness.processor.updateAllFromParameters();
        runBlock();
    }

    void runBlock() { harness.process (std::vector<float> (ProcessorHarness::blockSize, 0.0f)); }

    // A headless mouse press on the slider, right of its centre.
    void press (juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> at { 250.0f, 165.0f };
        const auto now = juce::Time::getCurrentTime();
        slider.mouseDown ({ source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &slider, &slider, now, at, now, 1, false });
    }

    // Opens the entry with a right-click and types into it as a user would
    // (through the entry's input filter), then presses Return.
    void typeAndReturn (const juce::String& text)
    {
        press (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_NE (slider.valueEntry, nullptr);
        slider.valueEntry->selectAll();
        slider.valueEntry->insertTextAtCaret (text);
        slider.textEditorReturnKeyPressed (*slider.valueEntry);
    }

    ProcessorHarness harness { 48000.0 };
    MainRotaryDraw look;
    juce::SnapSlider slider { &harness.processor };
};
