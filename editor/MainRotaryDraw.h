#pragma once

// The look-and-feel of the two wheels: it draws only the puck, a small picture
// that travels round the wheel at the angle of the wheel's setting and turns
// with it, so its slot always points away from the centre. The face beneath
// the wheel (background, follow display, range ring) is drawn by others.
// Message thread.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainRotaryDraw : public juce::LookAndFeel_V4
{
public:
    MainRotaryDraw(); // [message]

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override; // [message]

    // The decoded puck picture (Puck.png); null if it could not be decoded.
    juce::Image puckImg;

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE (MainRotaryDraw)
};
