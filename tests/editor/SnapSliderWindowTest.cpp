// SnapSlider under real input: a real top-level window on an X server, mouse
// events through the window's peer and keys through the focused component, as
// a user's clicks and typing arrive. The test command runs these under its own
// X server.

#include "support/RealInput.h"
#include "support/XServerSetup.h"
#include "tests/editor/WheelHarness.h"

#include <gtest/gtest.h>

namespace
{
    using juce::ModifierKeys;

    // Room for the message loop to deliver what a key or click posted (ms).
    constexpr int settleMs = 30;
    // Longest wait for the window to map and take the focus (ms).
    constexpr int showTimeoutMs = 3000;

    class SnapSliderWindow : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;

            window.setSize (560, 400);
            wheel.slider.setTopLeftPosition (10, 10);
            window.addAndMakeVisible (wheel.slider);

            // A dial as the panel has them, and a button that takes the focus.
            dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            dial.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            dial.setRange (0.0, 1.0);
            dial.setValue (0.5);
            dial.setName (ParameterIds::mainGravityPar);
            dial.setBounds (400, 20, 77, 77);
            window.addAndMakeVisible (dial);
            elsewhere.setBounds (400, 300, 100, 40);
            elsewhere.setWantsKeyboardFocus (true);
            window.addAndMakeVisible (elsewhere);

            wheel.set (ParameterIds::mainRange, 3.0f, ParameterIds::mainWheelPar, 0.5f);
            wheel.slider.setValue (0.5, juce::dontSendNotification);

            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window.setVisible (true);
            ASSERT_NE (window.getPeer(), nullptr);

            RealInput::waitUntilShown (window, showTimeoutMs);
            window.toFront (true);
            RealInput::focusWindowOf (window, showTimeoutMs);
            ASSERT_TRUE (window.getPeer()->isFocused()) << "the test window never took the focus";
        }

        void TearDown() override
        {
            ModifierKeys::currentModifiers = {};
            if (window.isOnDesktop())
                window.removeFromDesktop();
        }

        static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs); }

        // Mouse events as the window system delivers them, in window pixels: the
        // peer first takes the keyboard modifiers of the event as the current ones.
        void mouse (juce::Point<int> at, ModifierKeys mods)
        {
            ModifierKeys::currentModifiers = mods;
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }

        void press (juce::Point<int> at, ModifierKeys mods)
        {
            mouse (at, mods.withoutMouseButtons());
            mouse (at, mods);
        }

        void release (juce::Point<int> at) { mouse (at, {}); }

        void click (juce::Point<int> at, ModifierKeys mods)
        {
            press (at, mods);
            release (at);
            settle();
        }

        void key (const juce::KeyPress& keyPress)
        {
            window.getPeer()->handleKeyPress (keyPress);
            settle();
        }

        void type (const juce::String& text)
        {
            ASSERT_NE (wheel.slider.valueEntry, nullptr);
            for (int i = wheel.slider.valueEntry->getTotalNumChars(); --i >= 0;)
                key (juce::KeyPress (juce::KeyPress::backspaceKey));
            for (auto c : text)
                key (juce::KeyPress ((int) c, {}, c));
        }

        float plain (const char* id) { return wheel.harness.plain (id); }

        WheelHarness wheel;
        juce::SnapSlider dial { &wheel.harness.processor };
        juce::TextButton elsewhere { "elsewhere" };
        juce::Component window;

        const juce::Point<int> onWheel { 10 + 250, 10 + 165 };
        const juce::Point<int> onDial { 400 + 38, 20 + 20 };
        const ModifierKeys rightButton { ModifierKeys::rightButtonModifier };
        const ModifierKeys ctrlLeft { ModifierKeys::ctrlModifier | ModifierKeys::leftButtonModifier };
    };
} // namespace

TEST_F (SnapSliderWindow, RightClickOpensEntryAndReturnApplies)
{
    click (onWheel, rightButton);
    auto& entry = wheel.slider.valueEntry;
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->hasKeyboardFocus (false));
    EXPECT_EQ (entry->getText(), "0.00");
    EXPECT_DOUBLE_EQ (wheel.slider.getValue(), 0.5); // a right-click moves nothing

    type ("7");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getText(), "7");
    key (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_FLOAT_EQ (plain (ParameterIds::mainRange), 4.0f);
    EXPECT_NEAR (plain (ParameterIds::mainWheelPar), 7.0 / 24.0 + 0.5, 1e-6);
    wheel.runBlock();
    EXPECT_NEAR (wheel.harness.processor.mainWheel.position, 7.0 / 24.0 + 0.5, 1e-6);

    // Hidden on Return, deleted when its focus went; the label stays a while.
    EXPECT_EQ (wheel.slider.valueEntry, nullptr);
    ASSERT_NE (wheel.slider.entryLabel, nullptr);
    EXPECT_EQ (wheel.slider.entryLabel->getText(), "enter value");
    EXPECT_TRUE (wheel.slider.isTimerRunning());
}

TEST_F (SnapSliderWindow, CtrlClickOpensEntryAndDrags)
{
    press (onWheel, ctrlLeft);
    ASSERT_NE (wheel.slider.valueEntry, nullptr);
    EXPECT_EQ (wheel.slider.getThumbBeingDragged(), 0);

    mouse (onWheel.translated (0, -60), ctrlLeft);
    release (onWheel.translated (0, -60));
    settle();
    EXPECT_GT (wheel.slider.getValue(), 0.5) << "the drag went on with the entry open";
    EXPECT_NE (wheel.slider.valueEntry, nullptr);
}

// A right-button gesture never moves the wheel, also after an ordinary drag
// (whose drag state the slider keeps) and when the mouse moves while held.
TEST_F (SnapSliderWindow, RightDragMovesNothing)
{
    const ModifierKeys left { ModifierKeys::leftButtonModifier };
    press (onWheel, left);
    mouse (onWheel.translated (0, -40), left);
    release (onWheel.translated (0, -40));
    const double afterDrag = wheel.slider.getValue();
    ASSERT_GT (afterDrag, 0.5);

    press (onWheel.translated (0, 30), rightButton);
    mouse (onWheel.translated (0, 90), rightButton);
    release (onWheel.translated (0, 90));
    settle();
    EXPECT_DOUBLE_EQ (wheel.slider.getValue(), afterDrag);
    EXPECT_NE (wheel.slider.valueEntry, nullptr);
}

TEST_F (SnapSliderWindow, TextThatDoesNotParseKeepsTheEntryOpen)
{
    click (onWheel, rightButton);
    type ("3+");
    key (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_NE (wheel.slider.valueEntry, nullptr);
    EXPECT_TRUE (wheel.slider.valueEntry->isVisible());
    EXPECT_EQ (wheel.slider.valueEntry->getText(), "3+");
    EXPECT_FLOAT_EQ (plain (ParameterIds::mainWheelPar), 0.5f);
}

// Escape, or a click on something else that takes the focus, closes the
// entry at once and changes nothing.
TEST_F (SnapSliderWindow, EscapeAndClickElsewhereClose)
{
    for (const bool escape : { true, false })
    {
        SCOPED_TRACE (escape ? "Escape" : "click elsewhere");
        click (onWheel, rightButton);
        type ("5");
        if (escape)
            key (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click ({ 450, 320 }, ModifierKeys (ModifierKeys::leftButtonModifier));

        EXPECT_EQ (wheel.slider.valueEntry, nullptr);
        EXPECT_NE (wheel.slider.entryLabel, nullptr);
        EXPECT_FLOAT_EQ (plain (ParameterIds::mainRange), 3.0f);
        EXPECT_FLOAT_EQ (plain (ParameterIds::mainWheelPar), 0.5f);
    }
}

TEST_F (SnapSliderWindow, RightClickOnADialOpensNothing)
{
    click (onDial, rightButton);
    press (onDial, ctrlLeft);
    release (onDial);
    settle();

    EXPECT_EQ (dial.valueEntry, nullptr);
    EXPECT_EQ (dial.entryLabel, nullptr);
    EXPECT_EQ (dial.getNumChildComponents(), 0);
    EXPECT_DOUBLE_EQ (dial.getValue(), 0.5);
}
