// The help box: its entries by component name, opening and closing through the
// panel's help button and its own close button, and where it opens.

#include <gtest/gtest.h>

#include "editor/HelpTexts.h"
#include "processor/ProcessorHarness.h"
#include "support/WithEditor.h"

namespace
{
    // Opens help as a click would: sendNotificationSync runs the button's handler before
    // returning, so the box exists once this returns.
    void openHelp (EditorMain& panel)
    {
        panel.infoBoxButton.setToggleState (true, juce::sendNotificationSync);
    }
} // namespace

TEST (InfoBox, OpensOnTheHelpButtonsOwnEntry)
{
    TarvendaleAudioProcessor p;
    WithEditor e (p);
    auto& panel = e.panel();

    openHelp (panel);
    // The panel keeps the open box in infoBox; null means help is closed.
    ASSERT_NE (panel.infoBox, nullptr);
    EXPECT_EQ (panel.infoBoxButton.getButtonText(), "On");
    // A freshly opened box shows the help button's own entry, and its title is also the window
    // name.
    EXPECT_EQ (panel.infoBox->infoTitle, "TARVENDALE Info box");
    EXPECT_EQ (panel.infoBox->getName(), "TARVENDALE Info box");
    EXPECT_EQ (panel.infoBox->helpText.getText(),
               "Displays an information box about all the visible controls.\n\nHovver over a control for help.");
    // The box is 600 by 360; the placement tests below rely on these sizes.
    EXPECT_EQ (panel.infoBox->getWidth(), 600);
    EXPECT_EQ (panel.infoBox->getHeight(), 360);
    EXPECT_TRUE (panel.infoBox->isAlwaysOnTop());
    EXPECT_TRUE (panel.infoBox->helpText.isReadOnly());
}

TEST (InfoBox, ShowsEachEntryByComponentNameAndKeepsItForUnknownNames)
{
    TarvendaleAudioProcessor p;
    WithEditor e (p);
    auto& panel = e.panel();
    openHelp (panel);
    auto& box = *panel.infoBox;

    // For each entry, its key shows its title and text; the unknown names after it leave that
    // entry in place instead of clearing the box.
    for (auto& entry : HelpTexts::entries())
    {
        SCOPED_TRACE (entry.key);
        box.setInfoFor (entry.key);
        EXPECT_EQ (box.infoTitle, entry.title);
        EXPECT_EQ (box.getName(), entry.title);
        EXPECT_EQ (box.helpText.getText(), entry.text);

        for (const char* unknown : { "", "timbRange", "Pitch follower" })
        {
            box.setInfoFor (unknown);
            EXPECT_EQ (box.infoTitle, entry.title);
            EXPECT_EQ (box.helpText.getText(), entry.text);
        }
    }

    // Through the panel, by the child's own name: the timbre box is "timbreRange".
    panel.showInfoFor (panel.timbRangeBox.get());
    EXPECT_EQ (box.infoTitle, "Timbre wheel range");
    // The MIDI button answers under the component name "MIDI", whose title is "MIDI type".
    panel.showInfoFor (&panel.midiButton);
    EXPECT_EQ (box.infoTitle, "MIDI type");
}

TEST (InfoBox, CloseButtonTurnsTheHelpButtonOffAndReopeningStartsFresh)
{
    TarvendaleAudioProcessor p;
    WithEditor e (p);
    auto& panel = e.panel();

    openHelp (panel);
    panel.infoBox->setInfoFor ("mixerPar");
    // A SafePointer turns null when the box is deleted, so the test can see the deletion without
    // touching freed memory.
    juce::Component::SafePointer<InfoBox> first (panel.infoBox);
    // Closing the box deletes it, clears the panel's pointer and turns the help button off, as the
    // checks below require.
    first->closeButtonPressed();
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (panel.infoBox, nullptr);
    EXPECT_FALSE (panel.infoBoxButton.getToggleState());
    EXPECT_EQ (panel.infoBoxButton.getButtonText(), "Off");

    openHelp (panel);
    ASSERT_NE (panel.infoBox, nullptr);
    // The reopened box starts on the help button's own entry, not the mixerPar entry shown before
    // it closed.
    EXPECT_EQ (panel.infoBox->infoTitle, "TARVENDALE Info box");

    // Turning the button off deletes the box.
    juce::Component::SafePointer<InfoBox> second (panel.infoBox);
    panel.infoBoxButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (second, nullptr);
}

TEST (InfoBox, OpensAboveThePanelOrBelowItWithoutRoomAbove)
{
    struct PlaceCase
    {
        int windowY;
        // Expected top of the box, in screen pixels.
        int boxY; // the panel is 578 design pixels high, drawn at display scale 1
    };
    // With the window at 500 there is room above, so the box sits at 500 - 360 = 140; at 360 it
    // just fits, at 0; at 359 it does not, so it goes below the panel at 359 + 578 = 937; at 100
    // it goes to 678.
    const PlaceCase cases[] = { { 500, 500 - 360 }, { 360, 0 }, { 359, 359 - 360 + 578 + 360 }, { 100, 100 + 578 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.windowY);
        TarvendaleAudioProcessor p;
        WithEditor e (p);
        e.window->setTopLeftPosition (1200, c.windowY); // clear of other tests' windows
        auto& panel = e.panel();
        openHelp (panel);
        ASSERT_NE (panel.infoBox, nullptr);
        EXPECT_EQ (panel.infoBox->getY(), c.boxY);
        // centred on the panel's design width, 512 with the timbre side closed
        EXPECT_EQ (panel.infoBox->getX(), 1200 + 512 / 2 - 300);
    }
}

TEST (InfoBox, StartsOnTheDisplayThatHoldsThePanelWhenThereIsNoPrimaryOne)
{
    juce::Displays::Display primary;
    primary.userArea = { 0, 0, 1920, 1080 };
    juce::Displays::Display side;
    side.userArea = { 1920, 0, 1280, 1024 };
    // The panel's own area: 907 by 512 at (2000, 100), which lies on the side display.
    const juce::Rectangle<int> panelArea { 2000, 100, 907, 512 };

    struct StartCase
    {
        const char* what;
        const juce::Displays::Display* primaryDisplay;
        const juce::Displays::Display* panelDisplay;
        juce::Rectangle<int> expected;
    };
    // Centring falls back in order: the primary display's user area, else the display holding the
    // panel, else the panel area itself. For the first case, (1920 - 600) / 2 = 660 and (1080 -
    // 360) / 2 = 360.
    const StartCase cases[] = {
        { "primary display", &primary, &side, { (1920 - 600) / 2, (1080 - 360) / 2, 600, 360 } },
        { "no primary display", nullptr, &side, { 1920 + (1280 - 600) / 2, (1024 - 360) / 2, 600, 360 } },
        { "no display at all", nullptr, nullptr, { 2000 + (907 - 600) / 2, 100 + (512 - 360) / 2, 600, 360 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // startBounds takes the displays as pointers, so null stands for a missing display.
        EXPECT_EQ (InfoBox::startBounds (c.primaryDisplay, c.panelDisplay, panelArea), c.expected);
    }
}
