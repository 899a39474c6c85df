#include "editor/TarvdocumentWindowButton.h"
#include "editor/TarvendaleLookAndFeel.h"
#include "Ink.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour helpBar (0xff102030);

    std::unique_ptr<TarvdocumentWindowButton> makeCloseButton (TarvendaleLookAndFeel& look)
    {
        std::unique_ptr<juce::Button> button (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
        auto* close = dynamic_cast<TarvdocumentWindowButton*> (button.get());
        if (close == nullptr)
            return {};
        button.release();
        return std::unique_ptr<TarvdocumentWindowButton> (close);
    }

    juce::Image paint (TarvdocumentWindowButton& button, bool highlighted, bool down)
    {
        return Ink::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g)
                            { button.paintButton (g, highlighted, down); });
    }
} // namespace

// The look's close button: named "close", a white cross fitted into the middle
// 40 % of a square as high as the button, centred: (11, 6, 8, 8) in a 30 x 20
// button. Outside any window its ground is white.
TEST (TarvdocumentWindowButton, CloseCrossFitsTheMiddleOfItsSquare)
{
    TarvendaleLookAndFeel look;
    auto button = makeCloseButton (look);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "close");
    EXPECT_EQ (button->colour, juce::Colours::white);

    const struct
    {
        int w, h;
        juce::Rectangle<int> cross;
    } cases[] = { { 30, 20, { 11, 6, 8, 8 } }, { 20, 20, { 6, 6, 8, 8 } }, { 50, 30, { 19, 9, 12, 12 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        button->setSize (c.w, c.h);
        button->colour = juce::Colours::red; // visible on the white ground
        const auto image = paint (*button, false, false);
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);

        const auto ink = Ink::boundsOfInk (image, juce::Colours::white);
        EXPECT_TRUE (c.cross.expanded (1).contains (ink)) << ink.toString();
        EXPECT_GE (ink.getWidth(), c.cross.getWidth() - 1) << ink.toString();
        EXPECT_GE (ink.getHeight(), c.cross.getHeight() - 1) << ink.toString();
        // Both diagonals cross in the middle; the middle of each side is clear.
        const auto centre = c.cross.toFloat().getCentre().toInt();
        EXPECT_TRUE (Ink::differs (image.getPixelAt (centre.x, centre.y), juce::Colours::white));
        EXPECT_FALSE (Ink::differs (image.getPixelAt (centre.x, c.cross.getY()), juce::Colours::white));
    }
}

// In the help window the ground is the window look's widget colour: a white
// cross on it; under the mouse the colours swap; pressed or disabled the cross
// is drawn at 60 % opacity.
TEST (TarvdocumentWindowButton, ColoursFollowTheWindowAndTheMouse)
{
    TarvendaleLookAndFeel look;
    look.getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, helpBar);
    juce::DocumentWindow window ("Help", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setLookAndFeel (&look);
    window.setSize (300, 200);

    auto* button = window.getCloseButton();
    ASSERT_NE (dynamic_cast<TarvdocumentWindowButton*> (button), nullptr) << "the window's close button comes from its look";
    auto& close = *static_cast<TarvdocumentWindowButton*> (button);
    ASSERT_GT (close.getHeight(), 10);
    const auto centre = close.getLocalBounds().getCentre();
    const juce::Point<int> corner (1, 1);
    const auto dimmedWhite = helpBar.interpolatedWith (juce::Colours::white, 0.6f);

    const struct
    {
        const char* what;
        bool highlighted, down, enabled;
        juce::Colour ground, cross;
    } cases[] = {
        { "at rest", false, false, true, helpBar, juce::Colours::white },
        { "under the mouse", true, false, true, juce::Colours::white, helpBar },
        { "pressed", false, true, true, helpBar, dimmedWhite },
        { "disabled", false, false, false, helpBar, dimmedWhite },
        { "pressed under the mouse", true, true, true, dimmedWhite, helpBar },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        close.setEnabled (c.enabled);
        const auto image = paint (close, c.highlighted, c.down);
        EXPECT_FALSE (Ink::differs (image.getPixelAt (corner.x, corner.y), c.ground, 2)) << image.getPixelAt (corner.x, corner.y).toString();
        EXPECT_FALSE (Ink::differs (image.getPixelAt (centre.x, centre.y), c.cross, 3)) << image.getPixelAt (centre.x, centre.y).toString();
    }
    close.setEnabled (true);

    // A window whose look has no colour scheme gives a white ground.
    juce::LookAndFeel_V3 plainLook;
    window.setLookAndFeel (&plainLook);
    juce::TextButton stray;
    TarvdocumentWindowButton inWindow ("close", juce::Colours::red, {}, {});
    window.setContentNonOwned (&stray, false);
    stray.addAndMakeVisible (inWindow);
    inWindow.setSize (20, 20);
    EXPECT_EQ (paint (inWindow, false, false).getPixelAt (0, 0), juce::Colours::white);
    window.clearContentComponent();
    window.setLookAndFeel (nullptr);
}

// The toggled shape is drawn while the toggle state is on.
TEST (TarvdocumentWindowButton, ToggleStatePicksTheShape)
{
    juce::Path left, right;
    left.addRectangle (0.0f, 0.0f, 1.0f, 4.0f);
    right.addRectangle (3.0f, 0.0f, 1.0f, 4.0f);
    left.addRectangle (0.0f, 0.0f, 4.0f, 0.01f); // both shapes span the same square
    right.addRectangle (0.0f, 0.0f, 4.0f, 0.01f);
    TarvdocumentWindowButton button ("close", juce::Colours::red, left, right);
    button.setSize (40, 40);

    for (const bool toggled : { false, true })
    {
        SCOPED_TRACE (toggled);
        button.setToggleState (toggled, juce::dontSendNotification);
        const auto image = paint (button, false, false);
        const auto ink = Ink::boundsOfInk (image, juce::Colours::white, { 0, 14, 40, 12 });
        EXPECT_NEAR (ink.getCentreX(), toggled ? 26 : 14, 2) << ink.toString();
    }
}

// The close button belongs to the window and is made anew whenever the window's
// look changes: once the help window lets go of its look (as it does before
// deleting it), nothing made by that look is left in the window, and the window
// still draws after the look is gone.
TEST (TarvdocumentWindowButton, WindowLetsGoOfItsLookBeforeTheLookGoes)
{
    auto look = std::make_unique<TarvendaleLookAndFeel>();
    juce::DocumentWindow window ("Help", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setSize (300, 200);
    window.setLookAndFeel (look.get());
    ASSERT_NE (dynamic_cast<TarvdocumentWindowButton*> (window.getCloseButton()), nullptr);

    window.setLookAndFeel (nullptr);
    ASSERT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (dynamic_cast<TarvdocumentWindowButton*> (window.getCloseButton()), nullptr);
    look.reset();

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_GT (Ink::countInk (image, { 0, 0, 300, 20 }, juce::Colour (0x00000000)), 0);
}
