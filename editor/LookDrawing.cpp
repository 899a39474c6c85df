/*
 * Stateless drawing helpers shared by the look-and-feels: a label painter that sizes text by given
 * heights rather than by the label's font, a rounded body for text buttons that is drawn only
 * while pressed, and a button font with a 4-pixel floor built through JuceCompat::makeFont. Each
 * call reads only its arguments and the component it is given.
 */
#include "editor/LookDrawing.h"

#include "editor/JuceCompat.h"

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
            // The line limit comes from the text area, not the font. For example, a 30-pixel-high
            // area with lineHeight 12 gives 2 lines, and a 5-pixel area still gets 1.
            const auto maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / lineHeight));
            g.drawFittedText (label.getText(),
                              textArea,
                              label.getJustificationType(),
                              maxLines,
                              label.getMinimumHorizontalScale());

            // The outline colour is set after the text so that the drawRect at the end uses it,
            // dimmed like the text when the label is disabled.
            g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        }
        else if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
        }

        g.drawRect (label.getLocalBounds());
    }

    void drawButtonBody (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isButtonDown)
    {
        constexpr float cornerSize = 6.0f;
        constexpr float focusedSaturation = 1.3f;
        constexpr float restingSaturation = 0.9f;
        constexpr float bodyContrast = 0.1f;

        if (! isButtonDown)
            return;

        // Keyboard focus raises the saturation and a disabled button halves the alpha. Then
        // contrasting moves the result a little away from its own brightness.
        const auto colour = backgroundColour
                                .withMultipliedSaturation (button.hasKeyboardFocus (true) ? focusedSaturation : restingSaturation)
                                .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f)
                                .contrasting (bodyContrast);

        g.setColour (colour);
        g.fillRoundedRectangle (button.getLocalBounds().toFloat().reduced (0.5f), cornerSize);
    }

    juce::Font textButtonFont (const juce::LookAndFeel& lookAndFeel,
                               const juce::Typeface::Ptr& typeface,
                               int buttonHeight,
                               float fraction)
    {
        constexpr float minHeight = 4.0f; // keeps the text of tiny buttons readable
        return JuceCompat::makeFont (lookAndFeel, typeface, juce::jmax (minHeight, (float) buttonHeight * fraction));
    }
} // namespace LookDrawing
