#pragma once

// The close button of the help window's title bar, made by TarvendaleLookAndFeel:
// a shape in one colour on the title bar's colour; under the mouse the colours
// swap, and while pressed or disabled the shape is drawn at 60 % opacity.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

class TarvdocumentWindowButton : public juce::Button
{
public:
    TarvdocumentWindowButton (const juce::String& name,
                              juce::Colour colour,
                              const juce::Path& normalShape,
                              const juce::Path& toggledShape); // [message]

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override; // [message]

    juce::Colour colour; // the shape's colour
    juce::Path normalShape; // drawn while the toggle state is off
    juce::Path toggledShape; // drawn while the toggle state is on

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvdocumentWindowButton)
};
