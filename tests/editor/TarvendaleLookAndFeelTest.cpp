#include "editor/MidiOptionsLookAndFeel.h"
#include "editor/MyComboBox.h"
#include "editor/TarvendaleLookAndFeel.h"
#include "Ink.h"
#include "RealWindow.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour transparent (0x00000000);

    // The panel's look as the main panel sets it up: transparent buttons, slate
    // item list with a dark blue highlight.
    void setUpAsPanel (TarvendaleLookAndFeel& look)
    {
        look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff14304d));
        look.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff364e65));
        look.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff143c33));
        look.setColour (juce::TextButton::buttonOnColourId, transparent);
        look.setColour (juce::TextButton::buttonColourId, transparent);
    }

    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        return ! Ink::differs (actual, expected, tolerance);
    }
} // namespace

//==============================================================================
// A text button shows a body only while it is held down: a rounded rectangle
// (corner 6) half a pixel inside it, in its colour made a little contrasting.
// The panel's transparent colours give a faint white; the "MIDI" button's
// standard colours a dark grey.
TEST (TarvendaleLookAndFeel, ButtonBodyShowsOnlyWhilePressed)
{
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    MidiOptionsLookAndFeel midiLook;

    const struct
    {
        const char* what;
        juce::LookAndFeel* look;
        juce::Button::ButtonState state;
        bool enabled;
    } cases[] = {
        { "panel, pressed", &panelLook, juce::Button::buttonDown, true },
        { "panel, hovered", &panelLook, juce::Button::buttonOver, false },
        { "panel, at rest", &panelLook, juce::Button::buttonNormal, true },
        { "MIDI, pressed", &midiLook, juce::Button::buttonDown, true },
        { "MIDI, pressed while disabled", &midiLook, juce::Button::buttonDown, false },
        { "MIDI, hovered", &midiLook, juce::Button::buttonOver, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button;
        button.setLookAndFeel (c.look);
        button.setSize (74, 42);
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const auto image = snapshot (button);

        if (c.state != juce::Button::buttonDown)
        {
            EXPECT_EQ (Ink::countInk (image, image.getBounds(), transparent, 0), 0);
        }
        else
        {
            // The body's colour: saturation x 0.9 (no keyboard focus), alpha
            // halved when disabled, then contrasting by 0.1.
            const auto buttonColour = button.findColour (juce::TextButton::buttonColourId);
            const auto body = buttonColour.withMultipliedSaturation (0.9f)
                                  .withMultipliedAlpha (c.enabled ? 1.0f : 0.5f)
                                  .contrasting (0.1f);
            if (c.look == &panelLook)
            {
                EXPECT_TRUE (near (body, juce::Colours::white.withAlpha (0.1f), 1)) << body.toString();
            }

            EXPECT_TRUE (near (image.getPixelAt (37, 21), body)) << image.getPixelAt (37, 21).toString();
            EXPECT_TRUE (near (image.getPixelAt (3, 21), body)) << "straight edge filled from x 0.5";
            EXPECT_LT (image.getPixelAt (0, 21).getAlpha(), body.getAlpha() * 3 / 4 + 1) << "half-pixel inset";
            EXPECT_GT (image.getPixelAt (0, 21).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
            EXPECT_EQ (image.getPixelAt (73, 41).getAlpha(), 0) << "rounded corner";
        }
        button.setLookAndFeel (nullptr);
    }
}

//==============================================================================
// Texts of buttons and boxes are in the embedded Noto face, sized by the
// control's height with a floor: buttons 0.8 (the "MIDI" button 0.4) of it but at
// least 4, combo boxes 0.8 of it but at least 16.
TEST (TarvendaleLookAndFeel, TextFontsFollowControlHeightAboveAFloor)
{
    TarvendaleLookAndFeel panelLook;
    MidiOptionsLookAndFeel midiLook;

    const struct
    {
        const char* what;
        int height;
        float fontHeight;
    } buttonCases[] = {
        { "panel button", 4, 4.0f },
        { "InfoBoxToggle", 28, 22.4f },
        { "mainSnap", 42, 33.6f },
        { "timbSnap", 50, 40.0f },
        { "MIDI", 9, 4.0f },
        { "MIDI", 48, 19.2f },
    };

    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE (c.what + juce::String (" ") + juce::String (c.height));
        juce::TextButton button;
        juce::LookAndFeel& look = juce::String (c.what) == "MIDI" ? static_cast<juce::LookAndFeel&> (midiLook)
                                                                  : static_cast<juce::LookAndFeel&> (panelLook);
        const auto font = look.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Noto Sans JP");
        EXPECT_FALSE (font.isBold() || font.isItalic());
    }

    for (const auto& [boxHeight, fontHeight] : { std::pair { 18, 16.0f }, { 50, 40.0f } })
    {
        SCOPED_TRACE (boxHeight);
        MyComboBox box;
        box.setSize (74, boxHeight);
        const auto font = panelLook.getComboBoxFont (box);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Noto Sans JP");
    }
    EXPECT_EQ (panelLook.getPopupMenuFont().getTypefacePtr()->getName(), "Noto Sans JP");
}

// The buttons' texts really draw (a machine without fonts would leave them
// blank), white in the dark scheme, centred in the button.
TEST (TarvendaleLookAndFeel, ButtonTextsDraw)
{
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    MidiOptionsLookAndFeel midiLook;

    const struct
    {
        juce::LookAndFeel* look;
        const char* text;
        int width, height;
    } cases[] = { { &panelLook, "Off", 74, 42 }, { &panelLook, "On", 56, 28 }, { &midiLook, "Multi", 63, 48 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::TextButton button (c.text);
        button.setButtonText (c.text);
        button.setLookAndFeel (c.look);
        button.setSize (c.width, c.height);
        const auto image = snapshot (button);
        const auto ink = Ink::boundsOfInk (image, transparent);
        EXPECT_GT (Ink::countInk (image, image.getBounds(), transparent), 20);
        EXPECT_NEAR (ink.getCentreX(), c.width / 2, 3) << ink.toString();
        button.setLookAndFeel (nullptr);
    }
}

//==============================================================================
namespace
{
    juce::Image drawSelected (juce::ComboBox& box)
    {
        box.addItemList ({ "2", "4", "6", "12", "24", "48" }, 1);
        box.setJustificationType (juce::Justification::centred);
        box.setSelectedId (4, juce::dontSendNotification);
        return snapshot (box);
    }

    // Height of the ink of "12" in the Noto face at a given height, drawn by JUCE
    // directly: what the box's text must match.
    int inkHeightOf12 (float fontHeight)
    {
        juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
        const auto image = Ink::render (80, 60, [&] (juce::Graphics& g)
                                        {
                                        g.setColour (juce::Colours::white);
                                        g.setFont (juce::Font (typefaces->noto).withHeight (fontHeight));
                                        g.drawText ("12", 0, 0, 80, 60, juce::Justification::centred); });
        return Ink::boundsOfInk (image, transparent).getHeight();
    }
} // namespace

// A range box shows only its selected text, centred and 35.5 pixels high in the
// Noto face whatever the box's own font, with no box, outline or arrow.
TEST (TarvendaleLookAndFeel, RangeBoxShowsOnlyItsSelectedText)
{
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    ASSERT_NE (inkHeightOf12 (35.5f), inkHeightOf12 (40.0f)) << "the two heights must be told apart";

    for (const auto& [width, height] : { std::pair { 74, 50 }, { 74, 40 } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        MyComboBox box;
        box.setLookAndFeel (&panelLook);
        box.setSize (width, height);
        const auto image = drawSelected (box);

        const auto ink = Ink::boundsOfInk (image, transparent);
        ASSERT_FALSE (ink.isEmpty()) << "text drawn";
        EXPECT_NEAR (ink.getHeight(), inkHeightOf12 (35.5f), 1);
        EXPECT_NEAR (ink.getCentreX(), width / 2, 2);
        EXPECT_NEAR (ink.getCentreY(), height / 2, 3);
        EXPECT_GT (ink.getX(), 10) << "nothing drawn at the box's edges";
        EXPECT_LT (ink.getRight(), width - 10);
        box.setLookAndFeel (nullptr);
    }
}

// The same box with JUCE's own look draws a box and arrow: the range box's look
// is what leaves them out (the check above can fail).
TEST (TarvendaleLookAndFeel, StandardLookWouldDrawTheBox)
{
    juce::ComboBox box;
    box.setSize (74, 50);
    const auto image = drawSelected (box);
    EXPECT_GT (Ink::countInk (image, { 0, 0, 74, 4 }, transparent), 0);
}

//==============================================================================
// Items of the range lists: the area less 8 pixels each side and 1 above and
// below (never negative), a tick column as wide as the text is high (the text
// 1/1.2 of the area's height) and the text centred in the rest.
TEST (TarvendaleLookAndFeel, PopupItemAreas)
{
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    const auto highlight = panelLook.findColour (juce::PopupMenu::highlightedBackgroundColourId);

    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        bool ticked;
        juce::Rectangle<int> r; // highlighted area
        juce::Rectangle<int> tickBox; // empty: no tick
        juce::Rectangle<int> textArea; // empty: no text
    } cases[] = {
        // m = 35 / 1.2 = 29.17; tick fitted into (17.67, 1, 9.67, 35); text (37, 1, 55, 35)
        { "100 x 37, ticked", { 0, 0, 100, 37 }, true, { 8, 1, 84, 35 }, { 17, 1, 11, 35 }, { 37, 1, 55, 35 } },
        { "100 x 37, not ticked", { 0, 0, 100, 37 }, false, { 8, 1, 84, 35 }, {}, { 37, 1, 55, 35 } },
        // r is only 24 wide: the tick column takes all of it, the text gets nothing
        { "40 x 37, ticked", { 0, 0, 40, 37 }, true, { 8, 1, 24, 35 }, { 16, 1, 8, 35 }, {} },
        { "offset 40 x 37", { 10, 5, 40, 37 }, false, { 18, 6, 24, 35 }, {}, {} },
        { "narrower than 16", { 0, 0, 12, 37 }, true, {}, {}, {} },
        { "lower than 2", { 0, 0, 100, 1 }, true, {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const bool highlighted : { false, true })
        {
            SCOPED_TRACE (highlighted ? "highlighted" : "plain");
            const auto image = Ink::render (110, 50, [&] (juce::Graphics& g)
                                            { panelLook.drawPopupMenuItem (g, c.area, false, true, highlighted, c.ticked, false, "12", {}, nullptr, nullptr); });

            // The highlight fills exactly r; nothing at all lies outside r.
            juce::RectangleList<int> outside (image.getBounds());
            outside.subtract (c.r);
            for (const auto& part : outside)
                EXPECT_EQ (Ink::countInk (image, part, transparent, 0), 0) << part.toString();
            if (highlighted && ! c.r.isEmpty())
            {
                for (const auto corner : { c.r.getTopLeft(), c.r.getBottomRight() - juce::Point<int> (1, 1) })
                    EXPECT_EQ (image.getPixelAt (corner.x, corner.y), highlight) << corner.toString();
            }

            // Tick and text, each inside its own part of r.
            const auto ground = highlighted ? highlight : transparent;
            const auto tickInk = Ink::boundsOfInk (image, ground, c.r.withRight (c.textArea.isEmpty() ? c.r.getRight() : c.textArea.getX()));
            const auto textInk = Ink::boundsOfInk (image, ground, c.textArea);
            EXPECT_EQ (tickInk.isEmpty(), c.tickBox.isEmpty()) << tickInk.toString();
            if (! c.tickBox.isEmpty())
            {
                EXPECT_TRUE (c.tickBox.contains (tickInk)) << tickInk.toString();
            }
            EXPECT_EQ (textInk.isEmpty(), c.textArea.isEmpty()) << textInk.toString();
            if (! c.textArea.isEmpty())
            {
                EXPECT_NEAR (textInk.getCentreX(), c.textArea.getCentreX(), 2) << textInk.toString();
            }
        }
    }
}

// An inactive item draws its text at half alpha; a highlighted inactive item is
// not highlighted.
TEST (TarvendaleLookAndFeel, InactivePopupItemIsDimmedAndNeverHighlighted)
{
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    panelLook.setColour (juce::PopupMenu::textColourId, juce::Colours::white);

    auto brightestAlpha = [&] (bool active)
    {
        const auto image = Ink::render (100, 37, [&] (juce::Graphics& g)
                                        { panelLook.drawPopupMenuItem (g, { 0, 0, 100, 37 }, false, active, true, false, false, "48", {}, nullptr, nullptr); });
        int alpha = 0;
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 100; ++x)
                alpha = std::max (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    EXPECT_EQ (brightestAlpha (true), 255);
    EXPECT_NEAR (brightestAlpha (false), 128, 2);
}

// The item list opens under the box with its selected item shown and picked, at
// least three quarters as wide as the box, one column, items three quarters as
// high as the box's text label.
TEST (TarvendaleLookAndFeel, ItemListOptionsFollowTheBox)
{
    TarvendaleLookAndFeel panelLook;
    const struct
    {
        int width, height, minimumWidth, itemHeight;
    } cases[] = { { 74, 50, 55, 37 }, { 10, 18, 7, 13 }, { 1, 1, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        MyComboBox box;
        box.setLookAndFeel (&panelLook);
        box.addItemList ({ "2", "4", "6", "12", "24", "48" }, 1);
        box.setSelectedId (5, juce::dontSendNotification);
        box.setSize (c.width, c.height);
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), box.getLocalBounds()) << "the text label fills the box";

        const auto options = panelLook.getOptionsForComboBoxPopupMenu (box, *label);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getItemThatMustBeVisible(), 5);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 5);
        EXPECT_EQ (options.getMinimumWidth(), c.minimumWidth);
        EXPECT_EQ (options.getMaximumNumColumns(), 1);
        EXPECT_EQ (options.getStandardItemHeight(), c.itemHeight);
        box.setLookAndFeel (nullptr);
    }
}

//==============================================================================
namespace
{
    // The help window's look, as the help box sets it up.
    void setUpAsHelpWindow (TarvendaleLookAndFeel& look)
    {
        look.getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, juce::Colour (0xff102030));
        look.setColour (juce::DocumentWindow::textColourId, juce::Colour (0xfffffff0));
    }

    struct TitleBarCase
    {
        const char* what;
        juce::String name;
        int w, h, titleSpaceX, titleSpaceW;
        bool onLeft;
    };

    // Draws the title bar of a window that wears the look, as the help window does.
    juce::Image drawTitleBar (TarvendaleLookAndFeel& look, const TitleBarCase& c)
    {
        juce::DocumentWindow window (c.name, juce::Colours::black, 0, false);
        window.setLookAndFeel (&look);
        const auto image = Ink::render (juce::jmax (1, c.w), juce::jmax (1, c.h), [&] (juce::Graphics& g)
                                        { look.drawDocumentWindowTitleBar (window, g, c.w, c.h, c.titleSpaceX, c.titleSpaceW, nullptr, c.onLeft); });
        window.setLookAndFeel (nullptr);
        return image;
    }
} // namespace

// The title bar is the scheme's widget colour with the window's name in the
// title text colour, in a text box 80 % of the bar's height: centred in the bar,
// or at the left of the title space, and never past the title space's end.
TEST (TarvendaleLookAndFeel, TitleBarPlacesTheNameInItsTitleSpace)
{
    TarvendaleLookAndFeel look;
    setUpAsHelpWindow (look);
    const juce::Colour bar (0xff102030);
    const juce::Colour ivory (0xfffffff0);

    const TitleBarCase cases[] = {
        { "centred", "Help", 300, 26, 4, 260, false },
        { "on the left", "Help", 300, 26, 30, 240, true },
        { "centre would pass the title space", "Help", 300, 26, 10, 100, false },
        { "tall bar", "Tarvendale help", 400, 40, 0, 360, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = drawTitleBar (look, c);
        EXPECT_EQ (image.getPixelAt (0, 0), bar);
        EXPECT_EQ (image.getPixelAt (c.w - 1, c.h - 1), bar);

        const auto ink = Ink::boundsOfInk (image, bar);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), c.titleSpaceX);
        EXPECT_LE (ink.getRight(), c.titleSpaceX + c.titleSpaceW);
        EXPECT_LE (ink.getBottom(), (int) (c.h * 0.8) + 1) << "text box 80 % of the bar";
        EXPECT_LT (ink.getCentreY(), c.h / 2) << "the name sits above the bar's middle";

        if (c.onLeft)
        {
            EXPECT_LE (ink.getX(), c.titleSpaceX + 3);
        }
        else if (c.titleSpaceX + c.titleSpaceW >= c.w / 2 + ink.getWidth())
        {
            EXPECT_NEAR (ink.getCentreX(), c.w / 2, 3);
        }
        else
        {
            EXPECT_GE (ink.getRight(), c.titleSpaceX + c.titleSpaceW - 3) << "pushed back to the title space's end";
        }

        int ivoryPixels = 0;
        for (int y = ink.getY(); y < ink.getBottom(); ++y)
            for (int x = ink.getX(); x < ink.getRight(); ++x)
                ivoryPixels += image.getPixelAt (x, y) == ivory ? 1 : 0;
        EXPECT_GT (ivoryPixels, 5) << "title in the window text colour";
    }
}

// A name wider than the title space fills the whole space and ends in an
// ellipsis (three dots: three separate blobs of ink at the end).
TEST (TarvendaleLookAndFeel, LongTitleFillsTheSpaceAndEndsInAnEllipsis)
{
    TarvendaleLookAndFeel look;
    setUpAsHelpWindow (look);
    const juce::Colour bar (0xff102030);
    const TitleBarCase c { "", "Tarvendale help: pitch range of the left wheel", 200, 26, 20, 120, false };
    const auto image = drawTitleBar (look, c);

    const auto ink = Ink::boundsOfInk (image, bar);
    EXPECT_GE (ink.getX(), 20);
    EXPECT_LE (ink.getRight(), 140);
    EXPECT_GT (ink.getWidth(), 100) << ink.toString();

    // Columns of ink near the right end: the last dots stand apart from each other.
    int blobs = 0;
    bool inBlob = false;
    for (int x = ink.getRight() - 14; x < ink.getRight(); ++x)
    {
        const bool inked = Ink::countInk (image, { x, 0, 1, 26 }, bar) > 0;
        blobs += (inked && ! inBlob) ? 1 : 0;
        inBlob = inked;
    }
    EXPECT_GE (blobs, 2);
    // The dots sit on the base line: no ink in the upper half of the last columns.
    EXPECT_EQ (Ink::countInk (image, { ink.getRight() - 10, 0, 10, ink.getY() + ink.getHeight() / 3 }, bar), 0);
}

// With no title text colour set anywhere the scheme's default text colour is
// used; a bar with no width or height draws nothing, not even its ground.
TEST (TarvendaleLookAndFeel, TitleBarColourFallbackAndEmptyBar)
{
    TarvendaleLookAndFeel look;
    const auto scheme = look.getCurrentColourScheme();
    const auto defaultText = scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
    const auto widget = scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    const auto image = drawTitleBar (look, { "", "Help", 200, 26, 0, 200, false });
    int textPixels = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 200; ++x)
            textPixels += image.getPixelAt (x, y) == defaultText ? 1 : 0;
    EXPECT_GT (textPixels, 5);
    EXPECT_EQ (image.getPixelAt (0, 0), widget);

    for (const auto& [w, h] : { std::pair { 0, 26 }, { 200, 0 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        juce::DocumentWindow window ("Help", juce::Colours::black, 0, false);
        const auto blank = Ink::render (200, 26, [&] (juce::Graphics& g)
                                        { look.drawDocumentWindowTitleBar (window, g, w, h, 0, 200, nullptr, false); });
        EXPECT_EQ (Ink::countInk (blank, blank.getBounds(), transparent, 0), 0);
    }
}

//==============================================================================
// Under a real X server: the look's parts in a window of their own.
namespace
{
    using RealWindow::ControlWindow;

    // The window on the desktop that wears a given look, other than `except`.
    juce::Component* desktopWindowWearing (juce::LookAndFeel& look, juce::Component* except)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != except && &window->getLookAndFeel() == &look)
                return window;
        return nullptr;
    }
} // namespace

// Clicking a range box opens its item list in the panel's look: one column of
// six items 37 pixels high, the selected one highlighted over its area less 8
// pixels each side and 1 above and below.
TEST (TarvendaleLookAndFeel, RangeListOpensInThePanelLook)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    TarvendaleLookAndFeel panelLook;
    setUpAsPanel (panelLook);
    const auto highlight = panelLook.findColour (juce::PopupMenu::highlightedBackgroundColourId);

    MyComboBox box;
    box.setLookAndFeel (&panelLook);
    box.addItemList ({ "2", "4", "6", "12", "24", "48" }, 1);
    box.setSelectedId (4, juce::dontSendNotification);
    {
        ControlWindow window (box, { 24, 22, 74, 50 });
        RealInput::moveTo (box, box.getLocalBounds().getCentre());
        RealInput::click (1);
        RealInput::settle (300);

        auto* list = desktopWindowWearing (panelLook, &window.panel);
        ASSERT_NE (list, nullptr) << "the item list opened";
        constexpr int itemHeight = 37;
        EXPECT_GE (list->getWidth(), 55);
        EXPECT_GE (list->getHeight(), 6 * itemHeight);
        EXPECT_LE (list->getHeight(), 6 * itemHeight + 12) << "six items, one column, thin border";

        // The highlighted item: one band 35 rows high (37 less 1 above and 1 below).
        const auto image = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
        juce::Rectangle<int> band;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == highlight)
                    band = band.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : band.getUnion ({ x, y, 1, 1 });
        EXPECT_EQ (band.getHeight(), itemHeight - 2) << band.toString();
        EXPECT_NEAR (band.getCentreY(), list->getHeight() / 2 + itemHeight / 2, itemHeight / 2) << "the fourth of six items";
        // Items span the list's width; the list's frame lies above and below them.
        EXPECT_EQ (band.getX(), 8) << band.toString() << " in " << list->getBounds().toString();
        EXPECT_EQ (list->getWidth() - band.getRight(), 8) << "8 pixels in from each side of the item";

        juce::PopupMenu::dismissAllActiveMenus();
        RealInput::settle (200);
    }
    box.setLookAndFeel (nullptr);
}

// A text button with keyboard focus gets a more saturated body (x 1.3) than one
// without (x 0.9).
TEST (TarvendaleLookAndFeel, FocusedButtonBodyIsMoreSaturated)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    MidiOptionsLookAndFeel midiLook;
    const juce::Colour blue (0xff3060c0);

    juce::TextButton button;
    button.setLookAndFeel (&midiLook);
    button.setWantsKeyboardFocus (true);
    ControlWindow window (button, { 12, 18, 63, 48 });

    auto bodyColour = [&]
    {
        const auto image = Ink::render (63, 48, [&] (juce::Graphics& g)
                                        { midiLook.drawButtonBackground (g, button, blue, false, true); });
        return image.getPixelAt (31, 24);
    };

    const auto unfocused = bodyColour();
    button.grabKeyboardFocus();
    RealInput::settle (200);
    ASSERT_TRUE (button.hasKeyboardFocus (true)) << "the window could not take the focus";
    const auto focused = bodyColour();

    EXPECT_TRUE (near (unfocused, blue.withMultipliedSaturation (0.9f).contrasting (0.1f)));
    EXPECT_TRUE (near (focused, blue.withMultipliedSaturation (1.3f).contrasting (0.1f)));
    EXPECT_GT (focused.getSaturation(), unfocused.getSaturation());
    button.setLookAndFeel (nullptr);
}
