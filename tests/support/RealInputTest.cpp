// The real-input helpers under the test command's Xvfb: a click with Ctrl held
// and typed text reach a real top-level window through JUCE's own handling.

#include "support/RealInput.h"
#include "support/XServerSetup.h"

#include <gtest/gtest.h>

namespace
{
    // Under a parallel test run the server and JUCE's message loop may both
    // wait for a core for seconds.
    constexpr int loadedMachineMs = 20000;

    struct ClickRecorder : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override { downs.add (e.mods); }
        juce::Array<juce::ModifierKeys> downs;
    };

    struct TestWindow : juce::Component
    {
        TestWindow()
        {
            addAndMakeVisible (recorder);
            addAndMakeVisible (entry);
            recorder.setBounds (0, 0, 200, 100);
            entry.setBounds (0, 100, 200, 30);
            entry.addMouseListener (&entryDowns, false);
            entry.onReturnKey = [this]
            { returned = entry.getText(); };
            setBounds (100, 100, 200, 130);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
            toFront (true);
            RealInput::waitUntilShown (*this);
            RealInput::settle (200);
        }

        ~TestWindow() override { removeFromDesktop(); }

        ClickRecorder recorder;
        ClickRecorder entryDowns;
        juce::TextEditor entry;
        juce::String returned;
    };
} // namespace

TEST (RealInput, ClicksWithModifiersAndTypingReachAWindow)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    TestWindow window;
    ASSERT_TRUE (window.isShowing());

    RealInput::moveTo (window.recorder, { 100, 50 });
    RealInput::click (3);
    RealInput::pressKey ("Control_L");
    RealInput::click (1);
    RealInput::releaseKey ("Control_L");

    RealInput::settleUntil ([&]
                            { return window.recorder.downs.size() >= 2; },
                            loadedMachineMs);
    ASSERT_EQ (window.recorder.downs.size(), 2) << "clicks lost";
    EXPECT_TRUE (window.recorder.downs[0].isRightButtonDown());
    EXPECT_FALSE (window.recorder.downs[0].isCtrlDown());
    EXPECT_TRUE (window.recorder.downs[1].isLeftButtonDown());
    EXPECT_TRUE (window.recorder.downs[1].isCtrlDown());

    // Keys go to the window that has the X input focus. Under a bare X server
    // JUCE's own focus request on a click may be refused (it carries the time of
    // the window's last event, older than the last focus change when other
    // windows came and went), and the entry then never takes the focus: give
    // the window the focus first, as a window manager would.
    ASSERT_TRUE (RealInput::focusWindowOf (window, loadedMachineMs)) << "the window did not get the X input focus";
    RealInput::moveTo (window.entry, { 100, 15 });
    RealInput::click (1);
    const bool entryFocused = RealInput::settleUntil ([&]
                                                      { return window.entry.hasKeyboardFocus (false); },
                                                      loadedMachineMs);
    ASSERT_TRUE (entryFocused) << "the click did not focus the entry: " << window.entryDowns.downs.size()
                               << " presses reached it, the window has the X focus: " << window.getPeer()->isFocused()
                               << ", the focused component: "
                               << (juce::Component::getCurrentlyFocusedComponent() == nullptr ? juce::String ("none")
                                                                                              : juce::Component::getCurrentlyFocusedComponent()->getName());
    RealInput::type ("12/2*3+-.");
    RealInput::pressKey ("Return");
    RealInput::releaseKey ("Return");
    RealInput::settleUntil ([&]
                            { return window.returned.isNotEmpty(); },
                            loadedMachineMs);
    EXPECT_EQ (window.returned, "12/2*3+-.") << "the entry holds \"" << window.entry.getText() << "\"";
}
