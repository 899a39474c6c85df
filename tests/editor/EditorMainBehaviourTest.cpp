// What the panel does when its controls change and when its timer ticks: the
// wheel coefficients the dials write, snapping from the range boxes and snap
// buttons, the floating value label and the on light's blink.

#include <gtest/gtest.h>

#include "processor/ProcessorHarness.h"
#include "support/WithEditor.h"

#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;

    struct DialCase
    {
        const char* what;
        double value;
        double gravity; // after the gravity dial
        double coefPerRate; // gravity coefficient / the wheel's rate factor R
        double maxSlewPerRate; // after the smooth dial, / R
    };

    // gravity = min (v^5 + 0.002, 1); coefficient = min (R x 0.004 x gravity, 1);
    // smooth: q = 1.7 (1 - v)^3 + 0.30000000000000004, maxSlew = R x 1e-4 x q^4.
    const DialCase dialCases[] = {
        { "at 0", 0.0, 0.002, 0.004 * 0.002, 1e-4 * std::pow (1.7 + 0.30000000000000004, 4.0) },
        { "at 1", 1.0, 1.0, 0.004, 1e-4 * std::pow (0.30000000000000004, 4.0) },
    };

    Wheel& wheelOf (TarvendaleAudioProcessor& p, int index)
    {
        return index == 0 ? p.mainWheel : p.timbWheel;
    }
} // namespace

TEST (EditorMainBehaviour, DialsWriteTheirWheelsCoefficientsAtOnce)
{
    ProcessorHarness h (sampleRate);
    WithEditor e (h.processor);
    auto& panel = e.panel();
    juce::Slider* gravityDials[] = { &panel.mainGravityDial, &panel.timbGravityDial };
    juce::Slider* smoothDials[] = { &panel.mainSmoothDial, &panel.timbSmoothDial };
    juce::Slider* inertiaDials[] = { &panel.mainInertiaDial, &panel.timbInertiaDial };

    for (auto& c : dialCases)
        for (int wheel = 0; wheel < 2; ++wheel)
        {
            SCOPED_TRACE (std::string (c.what) + (wheel == 0 ? " pitch" : " timbre"));
            // From the middle, so each dial really moves and reports.
            for (auto* dial : { gravityDials[wheel], smoothDials[wheel], inertiaDials[wheel] })
            {
                dial->setValue (0.5, juce::sendNotificationSync);
                dial->setValue (c.value, juce::sendNotificationSync);
            }

            const auto& w = wheelOf (h.processor, wheel);
            const double rateFactor = w.rateFactor;
            ASSERT_NEAR (rateFactor, 44100.0 / sampleRate, 1e-6);
            EXPECT_DOUBLE_EQ ((double) w.gravity, c.gravity);
            EXPECT_DOUBLE_EQ ((double) w.gravityCoef, rateFactor * c.coefPerRate);
            EXPECT_DOUBLE_EQ ((double) w.smooth, c.value);
            EXPECT_NEAR ((double) w.maxSlew, rateFactor * c.maxSlewPerRate, 1e-15);
            EXPECT_DOUBLE_EQ ((double) w.inertia, c.value);
            EXPECT_DOUBLE_EQ ((double) w.acceleration, (c.value * 1e-8 + 5e-10) * rateFactor);
        }

    // The other wheel is left alone.
    panel.mainGravityDial.setValue (0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) h.processor.timbWheel.gravity, 1.0);
}

TEST (EditorMainBehaviour, RangeBoxSetsTheRingAlwaysAndTheWheelOnlyWithSnapOn)
{
    ProcessorHarness h;
    WithEditor e (h.processor);
    auto& panel = e.panel();

    panel.mainSnapButton.setToggleState (false, juce::sendNotificationSync);
    panel.mainRangeBox->setSelectedItemIndex (4, juce::sendNotificationSync); // 24
    EXPECT_EQ (panel.mainRangeValue, 24.0);
    EXPECT_EQ (panel.mainRangeDisplay->snapTo, 24.0);
    EXPECT_EQ (panel.mainWheelSlider->snapTo, 0.0);
    EXPECT_EQ ((double) h.processor.mainSnapValue, 0.0);
    EXPECT_EQ (panel.mainSnapButton.getButtonText(), "Off");

    panel.mainSnapButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.mainWheelSlider->snapTo, 24.0);
    EXPECT_EQ ((double) h.processor.mainSnapValue, 24.0);
    EXPECT_EQ (panel.mainSnapButton.getButtonText(), "On");

    // The timbre side has no processor field, and leaves the pitch side alone.
    panel.timbSnapButton.setToggleState (false, juce::sendNotificationSync);
    panel.timbRangeBox->setSelectedItemIndex (0, juce::sendNotificationSync); // 2
    EXPECT_EQ (panel.timbreRangeValue, 2.0);
    EXPECT_EQ (panel.timbRangeDisplay->snapTo, 2.0);
    EXPECT_EQ (panel.timbWheelSlider->snapTo, 0.0);
    EXPECT_EQ ((double) h.processor.mainSnapValue, 24.0);

    // No valid selection counts as the first range.
    panel.timbRangeBox->setSelectedId (0, juce::dontSendNotification);
    panel.comboBoxChanged (panel.timbRangeBox.get());
    EXPECT_EQ (panel.timbreRangeValue, 2.0);
}

TEST (EditorMainBehaviour, FloaterShowsTheValueAboveTheDialFor25Ticks)
{
    ProcessorHarness h;
    WithEditor e (h.processor);
    auto& panel = e.panel();
    e.tick (30);
    ASSERT_FALSE (panel.floater.isVisible());

    panel.mixerDial.setValue (0.375, juce::sendNotificationSync);
    EXPECT_TRUE (panel.floater.isVisible());
    EXPECT_EQ (panel.floater.getText(), "0.38");
    // centred on (447 + 47 / 2, 504 - 12): integer halving
    EXPECT_EQ (panel.floater.getBounds(), juce::Rectangle<int> (470 - 20, 492 - 10, 40, 20));
    EXPECT_EQ (panel.floater.getFont().getTypefaceName(), panel.mainFollowDial.valueFont.getTypefaceName());

    e.tick (24);
    EXPECT_TRUE (panel.floater.isVisible());
    panel.timbSmoothDial.setValue (1.0, juce::sendNotificationSync); // starts the count again
    EXPECT_EQ (panel.floater.getText(), "1.00");
    EXPECT_EQ (panel.floater.getBounds().getCentre(), juce::Point<int> (863 + 38, 422 - 12));
    e.tick (24);
    EXPECT_TRUE (panel.floater.isVisible());
    e.tick();
    EXPECT_FALSE (panel.floater.isVisible());

    // The wheels show no floater.
    panel.mainWheelSlider->setValue (0.8, juce::sendNotificationSync);
    EXPECT_FALSE (panel.floater.isVisible());
}

TEST (EditorMainBehaviour, OnLightBlinksItsPatternWhileTheTimbreSideIsOpen)
{
    // 60 ms ticks from the last toggle: blink 4 off / 4 on through 0-31, on
    // through 32-63, blink again through 64-95, on through 96-255, then again.
    auto expectedLit = [] (int n)
    {
        n %= 256;
        const bool blinking = n < 32 || (n >= 64 && n < 96);
        return blinking ? (n / 4) % 2 == 1 : true;
    };

    ProcessorHarness h;
    h.setNormalised ("toggleSize", 1.0f);
    WithEditor e (h.processor);
    auto& panel = e.panel();
    panel.timbreToggleButton.setToggleState (false, juce::sendNotificationSync);
    panel.timbreToggleButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (panel.blinkCounter, 0);

    for (int n = 0; n < 300; ++n)
    {
        e.tick();
        ASSERT_EQ (panel.onLight.getToggleState(), expectedLit (n)) << "tick " << n;
    }

    // Closed, the count stands still and the light keeps its state.
    h.setNormalised ("toggleSize", 0.0f);
    const int counted = panel.blinkCounter;
    const bool lit = panel.onLight.getToggleState();
    e.tick (10);
    EXPECT_EQ (panel.blinkCounter, counted);
    EXPECT_EQ (panel.onLight.getToggleState(), lit);
}

TEST (EditorMainBehaviour, TimerRepaintsTheKeyboardOnceAndClearsTheFlag)
{
    ProcessorHarness h;
    WithEditor e (h.processor);
    h.processor.keyboardDirty = true;
    e.tick();
    EXPECT_FALSE ((bool) h.processor.keyboardDirty);
}
