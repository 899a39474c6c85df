#pragma once

// Look of the floater, the small label that shows a dial's value above the dial.
// It draws a label as JUCE's standard label drawing does, but always at the full
// height of the label's text area, so a small label's value fills it whatever
// height its own font has; only the font's typeface and style show.
// Message thread.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FloaterFeel : public juce::LookAndFeel_V4
{
public:
    FloaterFeel(); // [message]

    //==============================================================================
    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics& g, juce::Label& label) override; // [message]

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
};
