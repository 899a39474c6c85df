#pragma once

// Look of the "MIDI" button: drawn as TarvendaleLookAndFeel draws its buttons,
// with smaller text, and with the standard button colours of the dark scheme (a
// dark body while held down). Message thread; it must outlive its button.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiOptionsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MidiOptionsLookAndFeel(); // [message]

    //==============================================================================
    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override; // [message]
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override; // [message]

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOptionsLookAndFeel)
};
