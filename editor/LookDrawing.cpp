#include "editor/LookDrawing.h"

namespace LookDrawing
{
void drawLabel (juce::Graphics& g, juce::Label& label, const juce::Font& labelFont, float drawHeight, float lineHeight)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (labelFont.withHeight (drawHeight));

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / lineHeight));
        g.drawFittedText (label.getText(),
                          textArea,
                          label.getJustificationType(),
                          maxLines,
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}
} // namespace LookDrawing
