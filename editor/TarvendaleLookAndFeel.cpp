#include "editor/TarvendaleLookAndFeel.h"

#include "editor/JuceCompat.h"
#include "editor/LookDrawing.h"
#include "editor/TarvdocumentWindowButton.h"

namespace
{
    // Text heights as fractions of the control's height; the combo boxes' with a
    // floor that keeps tiny boxes readable.
    constexpr float buttonTextFraction = 0.8f;
    constexpr float comboTextFraction = 0.8f;
    constexpr float minComboTextHeight = 16.0f;

    // The selected range of a combo box is drawn at this height, whatever its box.
    constexpr float comboLabelTextHeight = 35.5f;

    // The item list opens at least three quarters as wide as its box, with items
    // three quarters as high as the box's text.
    constexpr float popupWidthFraction = 0.75f;
    constexpr float popupItemHeightFraction = 0.75f;

    // Popup items: side and top/bottom margins of the drawn area, and the text
    // height as a fraction of that area's height (1 / 1.2).
    constexpr int itemSideMargin = 8;
    constexpr int itemTopMargin = 1;
    constexpr float itemTextFraction = 0.8333333f;

    // Same height as the standard popup-menu font.
    constexpr float popupMenuFontHeight = 17.0f;

    // Title bar: text height and the part of the bar's height the text box takes.
    constexpr float titleTextFraction = 0.65f;
    constexpr double titleBoxFraction = 0.8;

    constexpr float crossThickness = 0.25f;
} // namespace

TarvendaleLookAndFeel::TarvendaleLookAndFeel()
{
    typefaces->applyTo (*this);
}

//==============================================================================
void TarvendaleLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                  juce::Button& button,
                                                  const juce::Colour& backgroundColour,
                                                  bool,
                                                  bool shouldDrawButtonAsDown)
{
    LookDrawing::drawButtonBody (g, button, backgroundColour, shouldDrawButtonAsDown);
}

juce::Font TarvendaleLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return LookDrawing::textButtonFont (*this, typefaces->noto, buttonHeight, buttonTextFraction);
}

//==============================================================================
// Every item is drawn as its text and tick: separators, sub-menus, shortcuts and
// icons do not occur in the range lists.
void TarvendaleLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                               const juce::Rectangle<int>& area,
                                               bool,
                                               bool isActive,
                                               bool isHighlighted,
                                               bool isTicked,
                                               bool,
                                               const juce::String& text,
                                               const juce::String&,
                                               const juce::Drawable*,
                                               const juce::Colour* textColour)
{
    const auto textColourToUse = textColour != nullptr ? *textColour
                                                       : findColour (juce::PopupMenu::textColourId);

    juce::Rectangle<int> r (area.getX() + itemSideMargin,
                            area.getY() + itemTopMargin,
                            juce::jmax (0, area.getWidth() - 2 * itemSideMargin),
                            juce::jmax (0, area.getHeight() - 2 * itemTopMargin));

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColourToUse.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    const auto textHeight = (float) r.getHeight() * itemTextFraction;
    g.setFont (getPopupMenuFont().withHeight (textHeight));

    // The tick column is as wide as the text is high, ticked or not.
    const auto iconArea = r.removeFromLeft (juce::jmin (juce::roundToInt (textHeight), r.getWidth())).toFloat();

    // A tick column with no room gets no tick: fitting a shape into an empty
    // area gives the identity transform, which would draw the unit-sized tick at
    // the menu's origin.
    const auto tickArea = iconArea.reduced (iconArea.getWidth() / 3.0f, 0.0f);
    if (isTicked && ! tickArea.isEmpty())
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true, juce::Justification::centred));
    }

    g.drawFittedText (text, r, juce::Justification::centred, 1);
}

juce::Font TarvendaleLookAndFeel::getPopupMenuFont()
{
    return JuceCompat::makeFont (*this, typefaces->noto, popupMenuFontHeight);
}

//==============================================================================
juce::Font TarvendaleLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const auto height = juce::jmax (minComboTextHeight, (float) box.getHeight() * comboTextFraction);
    return JuceCompat::makeFont (*this, typefaces->noto, height);
}

void TarvendaleLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options TarvendaleLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth ((int) ((float) box.getWidth() * popupWidthFraction))
        .withMaximumNumColumns (1)
        .withStandardItemHeight ((int) ((float) label.getHeight() * popupItemHeightFraction));
}

//==============================================================================
void TarvendaleLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    LookDrawing::drawLabel (g, label, getLabelFont (label), comboLabelTextHeight, comboLabelTextHeight);
}

//==============================================================================
// JUCE's title bar, but with the name in a text box 80 % of the bar's height, so
// it sits a little above the middle.
void TarvendaleLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                                        juce::Graphics& g,
                                                        int w,
                                                        int h,
                                                        int titleSpaceX,
                                                        int titleSpaceW,
                                                        const juce::Image*,
                                                        bool drawTitleTextOnLeft)
{
    if (w == 0 || h == 0)
        return;

    g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::widgetBackground));
    g.fillAll();

    const auto font = JuceCompat::makeFont (*this, typefaces->noto, (float) h * titleTextFraction);
    g.setFont (font);

    const auto textW = juce::jmin (titleSpaceW, JuceCompat::stringWidth (font, window.getName()));
    auto textX = drawTitleTextOnLeft ? titleSpaceX
                                     : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText));

    g.drawText (window.getName(), textX, 0, textW, (int) (h * titleBoxFraction), juce::Justification::centredLeft, true);
}

// The windows ask only for a close button: a white diagonal cross. Other kinds
// keep the standard buttons.
juce::Button* TarvendaleLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);

    juce::Path cross;
    cross.addLineSegment ({ -0.3f, -0.3f, 1.3f, 1.3f }, crossThickness);
    cross.addLineSegment ({ 1.3f, -0.3f, -0.3f, 1.3f }, crossThickness);
    return new TarvdocumentWindowButton ("close", juce::Colour (0xffffffff), cross, cross);
}
