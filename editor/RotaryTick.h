#pragma once

// The look-and-feel of the physics dials and the mixer dial: it draws only the
// pointer bar at the dial's angle, in this object's thumbColourId (the knob
// face is part of the background picture). Message thread.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RotaryTick : public juce::LookAndFeel_V4
{
public:
    RotaryTick(); // [message]

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override; // [message]

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE (RotaryTick)
};
