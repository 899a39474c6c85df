// The help box following the real pointer: the plug-in window on the test
// command's X server, the help box opened by a real click on its button, then
// real pointer moves (XTest) over the window's controls, each of which shows
// its own help entry.

#include "processor/ProcessorHarness.h"
#include "support/RealInput.h"
#include "support/WithEditor.h"
#include "support/XServerSetup.h"

#include <gtest/gtest.h>

namespace
{
    // Full size (1024 x 578, scale 1: window pixels are design pixels), low
    // enough on the screen that the help box opens above it, not over it.
    constexpr int fullHeight = 578;
    const juce::Point<int> windowTopLeft { 80, 440 };

    // Room for the window to appear and take its size (ms).
    constexpr int showMs = 300;
} // namespace

TEST (EditorMainHover, RealPointerOverControlsShowsTheirHelpTitles)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;

    ProcessorHarness h;
    h.setNormalised (ParameterIds::toggleSize, 1.0f); // the timbre side open
    h.processor.uiHeight = fullHeight;
    WithEditor e (h.processor);
    auto& window = *e.window;
    auto& panel = e.panel();
    window.setTopLeftPosition (windowTopLeft);
    window.addToDesktop (0);
    RealInput::waitUntilShown (window);
    RealInput::settle (showMs);
    ASSERT_EQ (window.getWidth(), 1024);

    // Bare panel between the two wheels' rings, below the timbre button.
    const juce::Point<int> bare { 512, 470 };
    RealInput::moveTo (panel, bare);
    RealInput::moveTo (panel.infoBoxButton, panel.infoBoxButton.getLocalBounds().getCentre());
    RealInput::click (1);
    RealInput::settle();
    ASSERT_NE (panel.infoBox, nullptr) << "the help button opened no help box";
    EXPECT_EQ (panel.infoBox->infoTitle, "TARVENDALE Info box");
    EXPECT_FALSE (panel.infoBox->getScreenBounds().intersects (window.getScreenBounds()));

    // Each move starts at the bare panel or right on another control. The
    // panel hears of a move from its bare area onto any control itself (the
    // mouse leaves it); a move straight from one control onto another reaches
    // it only through the hover forwarding of range boxes and snap buttons.
    juce::Component* const bareArea = &panel;
    struct HoverCase
    {
        juce::Component* from;
        juce::Component* control;
        juce::String title;
    };
    const HoverCase cases[] = {
        { bareArea, panel.mainWheelSlider.get(), "Pitch wheel" },
        { bareArea, &panel.timbInertiaDial, "Timbre Inertia" },
        { &panel.timbInertiaDial, panel.timbRangeBox.get(), "Timbre wheel range" },
        { panel.mainWheelSlider.get(), &panel.mainSnapButton, "Pitch Snap to semitone" },
        { bareArea, &panel.mixerDial, "Mixer" },
        { &panel.mixerDial, panel.mainRangeBox.get(), "Pitch wheel range" },
        { panel.timbWheelSlider.get(), &panel.timbSnapButton, "Timbre Snap to semitone" },
        { bareArea, &panel.mainGravityDial, "Pitch Gravity" },
    };

    auto centreOf = [&] (juce::Component* c)
    { return c == bareArea ? bare : c->getBounds().getCentre(); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title.toStdString());
        RealInput::moveTo (panel, centreOf (c.from));
        RealInput::moveTo (panel, centreOf (c.control));
        ASSERT_NE (panel.infoBox, nullptr);
        EXPECT_EQ (panel.infoBox->infoTitle, c.title);
        EXPECT_EQ (panel.infoBox->getName(), c.title) << "the title bar shows it too";

        // Back on the bare panel the entry stays.
        RealInput::moveTo (panel, bare);
        EXPECT_EQ (panel.infoBox->infoTitle, c.title);
    }

    window.removeFromDesktop();
}
