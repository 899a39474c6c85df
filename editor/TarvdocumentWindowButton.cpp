/*
 * Paints a title-bar button: fills it with the title bar's colour, then fills the shape that
 * matches the toggle state, fitted into a centred square. The highlight, pressed and enabled
 * states only change which colour goes where.
 */
#include "editor/TarvdocumentWindowButton.h"

namespace
{
    constexpr float dimmedAlpha = 0.6f;

    // The shape fills the middle 40 % of a square as high as the button.
    constexpr float shapeMarginFraction = 0.3f;

    // The title bar's colour: that of the nearest window's look-and-feel when it has
    // a colour scheme, else white.
    juce::Colour titleBarColour (juce::Component& button)
    {
        // The nearest ResizableWindow's look-and-feel gives the bar colour, so the button blends
        // into whatever bar it sits in.
        if (auto* window = button.findParentComponentOfClass<juce::ResizableWindow>())
            if (auto* look = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
                return look->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

        return juce::Colours::white;
    }
} // namespace

TarvdocumentWindowButton::TarvdocumentWindowButton (const juce::String& name,
                                                    juce::Colour colourToUse,
                                                    const juce::Path& normal,
                                                    const juce::Path& toggled)
    : juce::Button (name), colour (colourToUse), normalShape (normal), toggledShape (toggled)
{
}

void TarvdocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto background = titleBarColour (*this);
    g.fillAll (background);

    // Pressed or disabled dims the shape.
    auto shapeColour = (! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha (dimmedAlpha) : colour;

    // Under the mouse the colours swap: the button fills with the shape colour and the shape is
    // drawn in the bar colour.
    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll (shapeColour);
        shapeColour = background;
    }

    g.setColour (shapeColour);

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto side = getHeight();
    // The square is centred across the width. For example, 60 x 20 gives x = 20, side 20, and a
    // 6-pixel margin on each side, leaving 8 x 8.
    const auto square = juce::Rectangle<int> ((getWidth() - side) / 2, 0, side, side)
                            .toFloat()
                            .reduced ((float) side * shapeMarginFraction);

    // The shape is scaled proportionally to fit the square.
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true, juce::Justification::centred));
}
