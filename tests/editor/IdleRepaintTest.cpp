// An open window at rest should cost next to nothing: the 20 ms displays
// repaint only when what they show changes. Each control lies on a panel of a
// real desktop window that counts its own paints, which a repaint of the
// transparent control above it always causes.

#include "editor/FollowDial.h"
#include "editor/LEDlight.h"
#include "processor/TarvendaleAudioProcessor.h"
#include "support/RealInput.h"
#include "support/XServerSetup.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingWindow : juce::Component
    {
        explicit CountingWindow (juce::Component& control)
        {
            addAndMakeVisible (control);
            control.setBounds (0, 0, 100, 100);
            setBounds (300, 300, 100, 100);
            addToDesktop (0);
            setVisible (true);
            RealInput::settle (300);
        }

        ~CountingWindow() override { removeFromDesktop(); }

        void paint (juce::Graphics&) override { ++paints; }

        // Paints caused by n timer ticks of the control. On a loaded machine a
        // paint may come well after the repaint that asked for it, so the count
        // starts and ends only once no paint has come for a while.
        int paintsAfterTicks (juce::Timer& control, int n)
        {
            settleUntilQuiet();
            paints = 0;
            for (int i = 0; i < n; ++i)
            {
                control.timerCallback();
                RealInput::settle (30);
            }
            settleUntilQuiet();
            return paints;
        }

        void settleUntilQuiet()
        {
            for (int rounds = 0; rounds < 20; ++rounds)
            {
                const int before = paints;
                RealInput::settle (150);
                if (paints == before)
                    return;
            }
        }

        // Ticks without looking (their repaints may merge).
        static void skipTicks (juce::Timer& control, int n)
        {
            for (int i = 0; i < n; ++i)
                control.timerCallback();
        }

        int paints = 0;
    };
} // namespace

TEST (IdleRepaint, FollowDialRepaintsOnlyWhenItsPictureChanges)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    TarvendaleAudioProcessor processor;
    processor.mainWheel.rangeSemitones = 12.0;
    processor.mainWheel.position = 0.5;

    FollowDial dial;
    dial.stopTimer();
    dial.setPluginInfo (&processor, 0);
    dial.stopTimer();
    CountingWindow window (dial);

    // The version line shows in the last 300 of 800 ticks: stay clear of it.
    EXPECT_GT (window.paintsAfterTicks (dial, 1), 0) << "the first tick takes the position";
    EXPECT_EQ (window.paintsAfterTicks (dial, 20), 0) << "a wheel at rest";

    processor.mainWheel.position = 0.75;
    EXPECT_GT (window.paintsAfterTicks (dial, 1), 0) << "a moved wheel";
    processor.mainWheel.rangeSemitones = 24.0;
    EXPECT_GT (window.paintsAfterTicks (dial, 1), 0) << "a new range changes the value shown";
    EXPECT_EQ (window.paintsAfterTicks (dial, 5), 0);

    // Through the version line's fade, every tick repaints; after it, none.
    // 28 ticks so far; the line shows from tick 501 to 799.
    CountingWindow::skipTicks (dial, 500 - 28);
    EXPECT_GE (window.paintsAfterTicks (dial, 20), 15);
    CountingWindow::skipTicks (dial, 260);
    EXPECT_GE (window.paintsAfterTicks (dial, 20), 15) << "the fade's last ticks and its end";
    EXPECT_EQ (window.paintsAfterTicks (dial, 20), 0);
}

TEST (IdleRepaint, DarkLightDoesNotRepaint)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    TarvendaleAudioProcessor processor;
    processor.inputLevel = 1.0f;

    LEDlight light (&processor, &processor.inputLevel);
    light.stopTimer();
    CountingWindow window (light);

    EXPECT_GT (window.paintsAfterTicks (light, 21), 10) << "a fading light";
    EXPECT_EQ (window.paintsAfterTicks (light, 20), 0) << "a dark light";
    processor.inputLevel = 0.5f;
    EXPECT_GT (window.paintsAfterTicks (light, 1), 0) << "a raised light";
}
