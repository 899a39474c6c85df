// Hover forwarding under a real X server: real pointer moves over a range box
// (MyComboBox) and a snap-like text button, each with a MouseEventListener that
// targets the panel, must reach the panel's hover handler.

#include "editor/MouseEventListener.h"
#include "editor/MyComboBox.h"
#include "RealWindow.h"

#include <gtest/gtest.h>

namespace
{
    // Stands in for the main panel: records every enter and exit handed to it for
    // its children (its own, for its bare area, are left out).
    struct RecordingPanel : public juce::Component
    {
        struct Call
        {
            bool enter;
            juce::Component* from;
            bool operator== (const Call& other) const { return enter == other.enter && from == other.from; }
        };

        void mouseEnter (const juce::MouseEvent& e) override { record (true, e); }
        void mouseExit (const juce::MouseEvent& e) override { record (false, e); }

        void record (bool enter, const juce::MouseEvent& e)
        {
            if (e.eventComponent != this)
                calls.push_back ({ enter, e.eventComponent });
        }

        std::vector<Call> calls;
    };

    std::ostream& operator<< (std::ostream& out, const RecordingPanel::Call& call)
    {
        return out << (call.enter ? "enter from " : "exit from ") << call.from;
    }

    using Calls = std::vector<RecordingPanel::Call>;

    // A window with a range box and a snap button, each with a hover forwarder to
    // the panel, wired as the main panel wires them.
    struct HoverWindow
    {
        HoverWindow()
        {
            // The box calls its owner's component handler; this panel stands in.
            rangeBox.owner = &panel;
            rangeBox.addItemList ({ "2", "4", "6", "12", "24", "48" }, 1);
            rangeBox.setSelectedId (4, juce::dontSendNotification);
            snapButton.setButtonText ("Off");

            for (auto* forwarder : { &boxForwarder, &buttonForwarder })
                forwarder->targetComponent = &panel;
            rangeBox.addMouseListener (&boxForwarder, false);
            snapButton.addMouseListener (&buttonForwarder, false);

            panel.addAndMakeVisible (rangeBox);
            panel.addAndMakeVisible (snapButton);
            rangeBox.setBounds (24, 22, 74, 50);
            snapButton.setBounds (150, 26, 74, 42);
            panel.setBounds (120, 120, 320, 140);
            panel.addToDesktop (0);
            panel.setVisible (true);
            RealInput::waitUntilShown (panel);
            RealInput::settle (300);
        }

        ~HoverWindow()
        {
            rangeBox.removeMouseListener (&boxForwarder);
            snapButton.removeMouseListener (&buttonForwarder);
            panel.removeFromDesktop();
        }

        // Moves from the panel's bare corner onto a child's middle and off again:
        // what the panel heard on the way on, and on the way off.
        std::pair<Calls, Calls> crossOver (juce::Component& child)
        {
            const juce::Point<int> bareCorner (300, 120);
            RealInput::moveTo (panel, bareCorner);
            panel.calls.clear();
            RealInput::moveTo (child, child.getLocalBounds().getCentre());
            auto on = panel.calls;
            panel.calls.clear();
            RealInput::moveTo (panel, bareCorner);
            return { on, panel.calls };
        }

        RecordingPanel panel;
        MyComboBox rangeBox;
        juce::TextButton snapButton;
        MouseEventListener boxForwarder, buttonForwarder;
    };
} // namespace

// The box's text label fills the box and takes the mouse; the box hears the
// label's events as the label's listener, and its override reports entering and
// leaving alike to the panel's one handler.
TEST (HoverForwarding, RangeBoxReportsEnterAndExitToItsOwner)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    HoverWindow window;
    auto* label = window.rangeBox.getChildComponent (0);
    ASSERT_NE (label, nullptr);

    const auto [on, off] = window.crossOver (window.rangeBox);
    EXPECT_EQ (on, (Calls { { true, label } }));
    EXPECT_EQ (off, (Calls { { true, label } })) << "leaving runs the same handler as entering";
}

// A text button hears the mouse itself; its forwarder passes entering and
// leaving on as they are.
TEST (HoverForwarding, SnapButtonListenerForwardsEnterAndExit)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    HoverWindow window;
    auto* button = &window.snapButton;

    const auto [on, off] = window.crossOver (*button);
    EXPECT_EQ (on, (Calls { { true, button } }));
    EXPECT_EQ (off, (Calls { { false, button } }));
}

// Where the mouse is over the box itself (here its label takes no mouse), both
// forwarders act, the box's own override first and then the listener: entering
// is heard twice; leaving as an enter (the override) and then an exit.
TEST (HoverForwarding, BothForwardersActInOrderOnTheBoxItself)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    HoverWindow window;
    auto* box = &window.rangeBox;
    box->getChildComponent (0)->setInterceptsMouseClicks (false, false);

    const auto [on, off] = window.crossOver (*box);
    EXPECT_EQ (on, (Calls { { true, box }, { true, box } }));
    EXPECT_EQ (off, (Calls { { true, box }, { false, box } }));
}
