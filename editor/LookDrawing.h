#pragma once

// Drawing shared by the editor's look-and-feels. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace LookDrawing
{
    // A label as JUCE's standard label drawing draws it, except for the text size:
    // the text is drawn `drawHeight` pixels high in the label's own typeface and
    // style, and the line limit counts lines of `lineHeight` pixels in the text area
    // (at least one), whatever height the label's font has.
    void drawLabel (juce::Graphics& g,
                    juce::Label& label,
                    const juce::Font& labelFont,
                    float drawHeight,
                    float lineHeight); // [message]

    // The body of a text button, drawn only while the button is held down: a
    // rounded rectangle, corner 6, half a pixel inside the button, in the colour
    // contrasting a little with the button's colour. At rest or hovered the button
    // draws nothing behind its text.
    void drawButtonBody (juce::Graphics& g,
                         juce::Button& button,
                         const juce::Colour& backgroundColour,
                         bool isButtonDown); // [message]

    // The font of a text button's text: the embedded face at `fraction` of the
    // button's height, but never below 4 pixels.
    juce::Font textButtonFont (const juce::LookAndFeel& lookAndFeel,
                               const juce::Typeface::Ptr& typeface,
                               int buttonHeight,
                               float fraction); // [message]
} // namespace LookDrawing
