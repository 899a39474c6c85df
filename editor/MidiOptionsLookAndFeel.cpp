#include "editor/MidiOptionsLookAndFeel.h"

#include "editor/JuceCompat.h"
#include "editor/LookDrawing.h"

namespace
{
// Half the text of the panel's other buttons, with the same floor.
constexpr float buttonTextFraction = 0.4f;
constexpr float minButtonTextHeight = 4.0f;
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
    LookDrawing::drawButtonBody (g, button, backgroundColour, shouldDrawButtonAsDown);
}

juce::Font MidiOptionsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    const auto height = juce::jmax (minButtonTextHeight, (float) buttonHeight * buttonTextFraction);
    return JuceCompat::makeFont (*this, typefaces->noto, height);
}
