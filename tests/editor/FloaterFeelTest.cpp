#include "editor/FloaterFeel.h"
#include "Ink.h"
#include "RealWindow.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour floaterBackground (0xc0101030);

    juce::Image drawWith (juce::LookAndFeel& look, juce::Label& label)
    {
        return Ink::render (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g)
                            { look.drawLabel (g, label); });
    }

    struct LabelCase
    {
        const char* what;
        int width, height;
        bool enabled;
        juce::uint32 outline; // 0: none set
    };

    void setUp (juce::Label& label, const LabelCase& c, const juce::Font& font)
    {
        label.setSize (c.width, c.height);
        label.setText ("0.50", juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::backgroundColourId, floaterBackground);
        label.setEnabled (c.enabled);
        if (c.outline != 0)
            label.setColour (juce::Label::outlineColourId, juce::Colour (c.outline));
    }
} // namespace

// Below two lines' worth of text area the floater draws exactly what JUCE's own
// label drawing draws for a font as high as the text area, whatever the label's
// own font height: only the typeface shows.
TEST (FloaterFeel, DrawsTextAtTheTextAreaHeightWhateverTheFontHeight)
{
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
    FloaterFeel floaterLook;
    juce::LookAndFeel_V4 standardLook;

    const LabelCase cases[] = {
        { "floater as the panel makes it", 40, 20, true, 0 },
        { "disabled floater", 40, 20, false, 0 },
        { "with an outline", 60, 30, true, 0xffff2020 },
        { "disabled with an outline", 60, 30, false, 0xffff2020 },
        { "text area of 47 pixels", 90, 49, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Label expectedLabel;
        const auto textHeight = (float) (c.height - 2); // JUCE's default border: 1 above, 1 below
        setUp (expectedLabel, c, juce::Font (typefaces->display).withHeight (textHeight));
        const auto expected = drawWith (standardLook, expectedLabel);

        for (const float ownHeight : { 12.0f, 40.0f })
        {
            SCOPED_TRACE (ownHeight);
            juce::Label label;
            setUp (label, c, juce::Font (typefaces->display).withHeight (ownHeight));
            EXPECT_TRUE (Ink::samePixels (drawWith (floaterLook, label), expected));
        }
    }
}

// The floater of the main panel: 40 x 20, a dark translucent ground, white text
// filling the text area (5, 1, 30, 18) from its left edge, and no outline.
TEST (FloaterFeel, FloaterValueFillsItsTextArea)
{
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
    FloaterFeel floaterLook;
    juce::Label floater;
    setUp (floater, { "", 40, 20, true, 0 }, juce::Font (typefaces->display).withHeight (12.0f));
    const auto image = drawWith (floaterLook, floater);

    constexpr int groundTolerance = 2; // premultiplied storage rounds the translucent ground
    for (const auto corner : { juce::Point<int> (0, 0), { 39, 0 }, { 0, 19 }, { 39, 19 }, { 20, 0 } })
        EXPECT_FALSE (Ink::differs (image.getPixelAt (corner.x, corner.y), floaterBackground, groundTolerance))
            << corner.toString();

    const auto ink = Ink::boundsOfInk (image, floaterBackground);
    const juce::Rectangle<int> textArea (5, 1, 30, 18);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (textArea.contains (ink)) << ink.toString();
    EXPECT_LE (ink.getX(), 7) << "left-justified";
    EXPECT_NEAR (ink.getCentreY(), textArea.getCentreY(), 2) << "centred vertically";
    // Digits of an 18-pixel face stand at least 10 pixels tall; at the label's own
    // 12 pixels they would stand about 8.
    EXPECT_GE (ink.getHeight(), 11) << ink.toString();

    juce::Colour brightest;
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    EXPECT_GT (brightest.getBrightness(), 0.9f) << "white text of the dark scheme";
}

// The line limit counts 24-pixel lines of the text area, whatever height the
// text ends up drawn at: 1 below 48 pixels, 2 from 48, 3 from 72.
TEST (FloaterFeel, LineLimitCountsTwentyFourPixelLines)
{
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
    FloaterFeel floaterLook;

    const struct
    {
        int textAreaHeight;
        int lines;
    } cases[] = { { 47, 1 }, { 48, 2 }, { 71, 2 }, { 72, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.textAreaHeight);
        juce::Label label;
        label.setSize (100, c.textAreaHeight + 2);
        label.setFont (juce::Font (typefaces->display).withHeight (12.0f));
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
        label.setText ("0.25 0.50 0.75 1.00 1.25 1.50 1.75 2.00 2.25", juce::dontSendNotification);
        EXPECT_EQ (Ink::inkBands (drawWith (floaterLook, label), juce::Colours::black), c.lines);
    }
}

// While the label is being edited its own text is not drawn: the ground and the
// outline only, the outline at full strength even though nothing else is drawn.
// (Its text editor takes the keyboard, so the label needs a real window.)
TEST (FloaterFeel, EditedLabelDrawsOnlyGroundAndOutline)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    FloaterFeel floaterLook;
    juce::Label label;
    label.setText ("0.50", juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    label.setEditable (true);
    RealWindow::ControlWindow window (label, { 10, 10, 60, 30 });
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    const auto image = drawWith (floaterLook, label);
    EXPECT_EQ (Ink::countInk (image, label.getLocalBounds().reduced (1), juce::Colours::black), 0);
    EXPECT_EQ (image.getPixelAt (0, 15), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (30, 29), juce::Colours::red);
    label.hideEditor (true);
}
