#pragma once

// The look-and-feel of the range rings around the wheels: over the wheels'
// sweep it draws one long tick per semitone of the range, four short ones
// between each two, and the semitone numbers on the long ticks (every other
// one above 24 semitones). The range comes from the SnapSlider's snapTo; the
// slider's own value is not shown. Colours come from this object: ticks in
// thumbColourId, numbers in textBoxHighlightColourId. Message thread.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RotaryDisplayTick : public juce::LookAndFeel_V4
{
public:
    RotaryDisplayTick(); // [message]

    // Draws nothing unless the slider is a SnapSlider whose snapTo is a finite
    // number above 0, with an end angle above the start.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override; // [message]

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE (RotaryDisplayTick)
};
