/*
 * Gives the MIDI button its look by passing the work to the shared LookDrawing helpers. The
 * embedded typefaces are applied once, when this object is built, and the button text uses the
 * Noto face.
 */
#include "editor/MidiOptionsLookAndFeel.h"

#include "editor/LookDrawing.h"

namespace
{
    // Half the text of the panel's other buttons.
    constexpr float buttonTextFraction = 0.4f;
} // namespace

MidiOptionsLookAndFeel::MidiOptionsLookAndFeel()
{
    typefaces->applyTo (*this);
}

void MidiOptionsLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                   juce::Button& button,
                                                   const juce::Colour& backgroundColour,
                                                   bool,
                                                   bool shouldDrawButtonAsDown)
{
    // The highlight flag is ignored, so hovering draws no body.
    LookDrawing::drawButtonBody (g, button, backgroundColour, shouldDrawButtonAsDown);
}

juce::Font MidiOptionsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return LookDrawing::textButtonFont (*this, typefaces->noto, buttonHeight, buttonTextFraction);
}
