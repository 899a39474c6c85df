// The main panel as built: its children, their places, looks and listeners,
// what construction leaves in the controls and the processor, and teardown.

#include <gtest/gtest.h>

#include "processor/ProcessorHarness.h"
#include "support/WithEditor.h"

#include <functional>
#include <memory>
#include <thread>

namespace
{
    // Which class a child must be; isKind checks it by dynamic_cast against the real child.
    enum class Kind
    {
        followDial,
        // Any juce::Slider except a SnapSlider, so a snap slider is never counted as a dial as
        // well.
        dial,
        snapSlider,
        textButton,
        imageButton,
        keyboard,
        led,
        comboBox,
        label
    };
    // Which look-and-feel a child must resolve to; lookOf maps each value to the panel's own look
    // object or to JUCE's default.
    enum class Look
    {
        plain,
        wheel,
        dial,
        rangeDisplay,
        midi,
        panel,
        floater
    };
    // What panelReacts must report for a child. Children marked sliderWithoutEffect are skipped by
    // the listening test, so nothing is checked for them.
    enum class Listens
    {
        none,
        slider,
        sliderWithoutEffect,
        button,
        comboBox
    };

    // One row of the layout table. Rows are matched to children by index, so the table order is
    // the panel's stacking order.
    struct ChildCase
    {
        const char* name;
        Kind kind;
        juce::Rectangle<int> bounds;
        Look look;
        Listens listens;
    };

    // Bottom of the stack first, in design pixels.
    const ChildCase children[] = {
        { "Pitch follower", Kind::followDial, { 145, 119, 223, 223 }, Look::plain, Listens::none },
        { "Timbre follower", Kind::followDial, { 658, 120, 222, 222 }, Look::plain, Listens::none },
        { "mainGravityPar", Kind::dial, { 85, 422, 77, 77 }, Look::dial, Listens::slider },
        { "mainInertiaPar", Kind::dial, { 217, 422, 77, 77 }, Look::dial, Listens::slider },
        { "mainSmoothPar", Kind::dial, { 351, 422, 77, 77 }, Look::dial, Listens::slider },
        { "timbGravityPar", Kind::dial, { 597, 422, 77, 77 }, Look::dial, Listens::slider },
        { "timbInertiaPar", Kind::dial, { 729, 422, 77, 77 }, Look::dial, Listens::slider },
        { "timbSmoothPar", Kind::dial, { 863, 422, 77, 77 }, Look::dial, Listens::slider },
        { "", Kind::snapSlider, { 42, 16, 430, 430 }, Look::rangeDisplay, Listens::none },
        { "", Kind::snapSlider, { 554, 16, 430, 430 }, Look::rangeDisplay, Listens::none },
        { "timbWheelPar", Kind::snapSlider, { 604, 66, 330, 330 }, Look::wheel, Listens::sliderWithoutEffect },
        { "mainWheelPar", Kind::snapSlider, { 92, 66, 330, 330 }, Look::wheel, Listens::sliderWithoutEffect },
        { "mixerPar", Kind::dial, { 447, 504, 47, 47 }, Look::dial, Listens::slider },
        { "MIDI", Kind::textButton, { 12, 518, 63, 48 }, Look::midi, Listens::button },
        { "InfoBoxToggle", Kind::textButton, { 16, 386, 56, 28 }, Look::panel, Listens::button },
        { "TimbreTogg", Kind::textButton, { 472, 331, 76, 96 }, Look::panel, Listens::button },
        { "keyboard", Kind::keyboard, { 89, 526, 336, 36 }, Look::plain, Listens::none },
        { "timbSnap", Kind::textButton, { 928, 22, 74, 50 }, Look::panel, Listens::button },
        { "mainSnap", Kind::textButton, { 416, 26, 74, 42 }, Look::panel, Listens::button },
        { "", Kind::imageButton, { 514, 364, 32, 32 }, Look::plain, Listens::none },
        { "LED_input", Kind::led, { 462, 462, 16, 16 }, Look::plain, Listens::none },
        { "LED_MIDI", Kind::led, { 35, 462, 16, 16 }, Look::plain, Listens::none },
        { "timbreRange", Kind::comboBox, { 536, 22, 74, 50 }, Look::panel, Listens::comboBox },
        { "mainRange", Kind::comboBox, { 24, 22, 74, 50 }, Look::panel, Listens::comboBox },
        { "", Kind::label, { 0, 0, 40, 20 }, Look::floater, Listens::none },
    };

    // Both the dial and snapSlider cases test for SnapSlider, so a snap slider satisfies only one
    // of the two kinds.
    bool isKind (juce::Component* c, Kind kind)
    {
        switch (kind)
        {
            case Kind::followDial: return dynamic_cast<FollowDial*> (c) != nullptr;
            case Kind::dial: return dynamic_cast<juce::Slider*> (c) != nullptr && dynamic_cast<juce::SnapSlider*> (c) == nullptr;
            case Kind::snapSlider: return dynamic_cast<juce::SnapSlider*> (c) != nullptr;
            case Kind::textButton: return dynamic_cast<juce::TextButton*> (c) != nullptr;
            case Kind::imageButton: return dynamic_cast<juce::ImageButton*> (c) != nullptr;
            case Kind::keyboard: return dynamic_cast<Keyboard*> (c) != nullptr;
            case Kind::led: return dynamic_cast<LEDlight*> (c) != nullptr;
            case Kind::comboBox: return dynamic_cast<MyComboBox*> (c) != nullptr;
            case Kind::label: return dynamic_cast<juce::Label*> (c) != nullptr;
        }
        // Reached only for a value outside the enumerators; it then fails the check.
        return false;
    }

    // Returns the look object a child's getLookAndFeel must point to; plain means the child ends
    // up with JUCE's default.
    juce::LookAndFeel* lookOf (EditorMain& panel, Look look)
    {
        switch (look)
        {
            case Look::plain: return &juce::LookAndFeel::getDefaultLookAndFeel();
            case Look::wheel: return panel.wheelLook.get();
            case Look::dial: return panel.dialLook.get();
            case Look::rangeDisplay: return panel.rangeDisplayLook.get();
            case Look::midi: return panel.midiLook.get();
            case Look::panel: return panel.panelLook.get();
            case Look::floater: return panel.floaterLook.get();
        }
        // Reached only for a value outside the enumerators; it never equals a real child's look.
        return nullptr;
    }

    // Moves the control and reports whether the panel reacted: a dial shows the
    // floater, a button sets a text or restarts the blink, a box sets its range.
    bool panelReacts (EditorMain& panel, juce::Component* c)
    {
        // The countdown is zeroed first, so a positive value afterwards can only come from this
        // change. The new value always differs from the old: 0.6 becomes 0.25, and 0.5 or below
        // becomes 0.75. The synchronous notification runs the listener before the check.
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            panel.floaterCountdown = 0;
            slider->setValue (slider->getValue() > 0.5 ? 0.25 : 0.75, juce::sendNotificationSync);
            return panel.floaterCountdown > 0;
        }
        if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        {
            // -1 is not a range either box offers, so a changed field proves the panel heard the
            // box. Flipping between items 0 and 1 always makes a real selection change.
            panel.mainRangeValue = panel.timbreRangeValue = -1.0;
            box->setSelectedItemIndex (box->getSelectedItemIndex() == 0 ? 1 : 0, juce::sendNotificationSync);
            return panel.mainRangeValue != -1.0 || panel.timbreRangeValue != -1.0;
        }
        if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            // A nonzero counter makes a restarted blink visible as 0. The button text is compared
            // as well, for buttons that relabel instead. The second toggle restores the state so
            // later children start from the opening state, though it notifies the panel again.
            panel.blinkCounter = 7;
            const auto textBefore = button->getButtonText();
            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
            const bool reacted = panel.blinkCounter == 0 || button->getButtonText() != textBefore;
            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
            return reacted;
        }
        return false;
    }
} // namespace

// Child i is compared with table row i, so a child added, removed or restacked fails every later
// row.
TEST (EditorMain, ChildrenMatchTheLayoutInNameClassPlaceLookAndStacking)
{
    TarvendaleAudioProcessor p;
    WithEditor e (p);
    auto& panel = e.panel();
    // Asserted first so getChildComponent never runs past the last child.
    ASSERT_EQ (panel.getNumChildComponents(), (int) std::size (children));

    for (int i = 0; i < (int) std::size (children); ++i)
    {
        const auto& c = children[i];
        auto* child = panel.getChildComponent (i);
        SCOPED_TRACE ("child " + std::to_string (i) + " " + c.name);

        EXPECT_EQ (child->getName(), juce::String (c.name));
        EXPECT_TRUE (isKind (child, c.kind));
        // The floater's position depends on the dial it last showed, so only its size is compared.
        if (c.kind == Kind::label) // the floater moves to the dial it shows
            EXPECT_EQ (child->getBounds().withZeroOrigin(), c.bounds);
        else
            EXPECT_EQ (child->getBounds(), c.bounds);
        // Compares object addresses: the child must use the very look object, not just one of the
        // same type.
        EXPECT_EQ (&child->getLookAndFeel(), lookOf (panel, c.look));
        EXPECT_TRUE (child->isVisible());
    }
}

TEST (EditorMain, ThePanelListensToExactlyTheControlsThatDriveIt)
{
    TarvendaleAudioProcessor p;
    WithEditor e (p);
    auto& panel = e.panel();

    for (int i = 0; i < (int) std::size (children); ++i)
    {
        const auto& c = children[i];
        SCOPED_TRACE ("child " + std::to_string (i) + " " + c.name);
        if (c.listens == Listens::sliderWithoutEffect)
            continue;
        // A child must react exactly when its row says it listens; a reaction from a none row
        // fails too.
        EXPECT_EQ (panelReacts (panel, panel.getChildComponent (i)), c.listens != Listens::none);
    }
}

TEST (EditorMain, ClicksPassThroughRingsLightAndFloater)
{
    ProcessorHarness h;
    // With both halves shown the panel is 1024 wide, which the probe points need.
    h.setNormalised ("toggleSize", 1.0f); // both halves shown
    WithEditor e (h.processor);
    auto& panel = e.panel();
    ASSERT_EQ (panel.getWidth(), 1024);

    struct Probe
    {
        juce::Point<int> at;
        juce::Component* expected;
    };
    const Probe probes[] = {
        { { 530, 380 }, &panel.timbreToggleButton }, // the on light lies inside the toggle
        { { 257, 231 }, panel.mainWheelSlider.get() }, // the wheel covers its follow dial
        { { 769, 231 }, panel.timbWheelSlider.get() },
        { { 123, 440 }, &panel.mainGravityDial }, // inside the range ring's square
        { { 60, 110 }, &panel }, // ring's square over bare background
    };
    for (auto& probe : probes)
    {
        SCOPED_TRACE (probe.at.toString());
        // getComponentAt returns the deepest component. The loop climbs to the panel's direct
        // child, or stops at the panel itself, so hits inside a control's own children count as
        // that control.
        auto* hit = panel.getComponentAt (probe.at);
        while (hit != nullptr && hit->getParentComponent() != &panel && hit != &panel)
            hit = hit->getParentComponent();
        EXPECT_EQ (hit, probe.expected);
    }

    // Placed over the area of the pitch gravity dial, whose value it might show. The check proves
    // a click there does not land on the floater.
    panel.floater.setTopLeftPosition (100, 440);
    EXPECT_NE (panel.getComponentAt (juce::Point<int> (110, 445)), &panel.floater);
}

//==============================================================================
// What construction leaves behind, for a fresh instance and two changed ones.

namespace
{
    struct OpeningCase
    {
        const char* what;
        const char* parameter; // set before the window opens, or nullptr
        float normalised;
        const char* mainSnapText;
        double mainRange;
        // The wheel's snap, which differs from the range when snap is off: 0 then, while the ring
        // still shows 12.
        double mainWheelSnap;
        double mainSnapValue;
        const char* midiText;
        bool midiSingle;
    };

    // Each row changes one parameter from the defaults. A normalised 0.8 for mainRange opens as 24
    // semitones. MIDI options at 0 opens as Multi, with midiSingle false.
    const OpeningCase openings[] = {
        { "defaults", nullptr, 0.0f, "On", 12.0, 12.0, 12.0, "Single", true },
        { "pitch snap off", "mainSnap", 0.0f, "Off", 12.0, 0.0, 0.0, "Single", true },
        { "pitch range 24", "mainRange", 0.8f, "On", 24.0, 24.0, 24.0, "Single", true },
        { "MIDI Multi", "midiOptions", 0.0f, "On", 12.0, 12.0, 12.0, "Multi", false },
    };
} // namespace

// A host may build the window on a thread other than JUCE's message thread
// (JUCE's VST3 client on Linux runs a message thread of its own until the
// window joins the host's run loop). Off that thread the parameter attachments
// only post their first update, so the opening must not read the controls'
// defaults: the checks below run right after construction on either thread,
// before the message loop could deliver anything.
TEST (EditorMain, OpeningSynchronisesButtonsSnapsAndProcessorFields)
{
    // Every opening case runs twice: once on the test thread and once on a thread of its own.
    for (const bool onAnotherThread : { false, true })
        for (auto& c : openings)
        {
            SCOPED_TRACE (juce::String (c.what) + (onAnotherThread ? ", built on another thread" : ""));
            ProcessorHarness h;
            if (c.parameter != nullptr)
                h.setNormalised (c.parameter, c.normalised);
            // Cleared here, so the true checked below can only have been set by the opening.
            h.processor.sizeChanged = false;
            constexpr float fadeMidway = 0.5f;
            // A value between 0 and 1 shows both a restart to 0 and a jump to full, should the
            // opening touch the fade.
            h.processor.fadeInGain = fadeMidway;

            std::unique_ptr<WithEditor> opened;
            // join() returns only after construction ends, so the checks below see a fully built
            // editor on either thread.
            if (onAnotherThread)
                std::thread ([&]
                             { opened = std::make_unique<WithEditor> (h.processor, false); })
                    .join();
            else
                opened = std::make_unique<WithEditor> (h.processor, false);
            auto& panel = opened->panel();

            EXPECT_EQ (panel.mainSnapButton.getButtonText(), c.mainSnapText);
            EXPECT_EQ (panel.timbSnapButton.getButtonText(), "On");
            EXPECT_EQ (panel.midiButton.getButtonText(), c.midiText);
            EXPECT_EQ (panel.infoBoxButton.getButtonText(), "Off");
            EXPECT_EQ (panel.timbreToggleButton.getButtonText(), "");
            EXPECT_EQ (panel.mainRangeBox->getText(), juce::String ((int) c.mainRange));
            EXPECT_EQ (panel.timbRangeBox->getText(), "12");
            EXPECT_EQ (panel.mainRangeValue, c.mainRange);
            EXPECT_EQ (panel.timbreRangeValue, 12.0);
            EXPECT_EQ (panel.mainRangeDisplay->snapTo, c.mainRange) << "the ring shows the range, snap or not";
            EXPECT_EQ (panel.timbRangeDisplay->snapTo, 12.0);
            EXPECT_EQ (panel.mainWheelSlider->snapTo, c.mainWheelSnap);
            EXPECT_EQ (panel.timbWheelSlider->snapTo, 12.0);
            // The processor's snap follows the wheel's snap, not the range: 0 when pitch snap is
            // off.
            EXPECT_EQ ((double) h.processor.mainSnapValue, c.mainSnapValue);
            EXPECT_EQ ((bool) h.processor.midiSingle, c.midiSingle);
            EXPECT_EQ ((float) h.processor.fadeInGain, fadeMidway) << "opening leaves the fade-in alone";
            EXPECT_TRUE ((bool) h.processor.sizeChanged);
            // The panel's timer runs from construction at 60 ms, with nothing else started.
            EXPECT_TRUE (panel.isTimerRunning());
            EXPECT_EQ (panel.getTimerInterval(), 60);
        }
}

// The SafePointer turns null when the InfoBox it points to is deleted. Leaving the inner scope
// destroys the editor, so a null pointer proves the editor's teardown deleted the box.
TEST (EditorMain, ClosingWithTheHelpBoxOpenDeletesTheBox)
{
    TarvendaleAudioProcessor p;
    juce::Component::SafePointer<InfoBox> box;
    {
        WithEditor e (p);
        // A synchronous toggle makes the panel open the box before the next line reads it.
        e.panel().infoBoxButton.setToggleState (true, juce::sendNotificationSync);
        box = e.panel().infoBox;
        ASSERT_NE (box, nullptr);
    }
    EXPECT_EQ (box, nullptr);
}

// The button starts in Single. The steps go Multi, back to Single, Single again, then Multi. Only
// the second step is a change from Multi to Single, and only it drops the fade to 0.
TEST (EditorMain, MidiButtonRestartsTheFadeOnlyWhenMultiTurnsSingle)
{
    ProcessorHarness h;
    WithEditor e (h.processor);
    auto& midi = e.panel().midiButton;

    struct Step
    {
        bool single;
        float fadeAfter;
        const char* text;
    };
    // Each step starts from a fade half done.
    const Step steps[] = { { false, 0.5f, "Multi" }, { true, 0.0f, "Single" }, { true, 0.5f, "Single" }, { false, 0.5f, "Multi" } };
    for (auto& step : steps)
    {
        SCOPED_TRACE (step.text);
        // Reset before each step, so a 0 afterwards comes from that step alone.
        h.processor.fadeInGain = 0.5f;
        midi.setToggleState (step.single, juce::sendNotificationSync);
        e.panel().buttonClicked (&midi); // as the opening does, whether or not the state changed
        // 0.5 means the fade was left alone; 0 means it restarted.
        EXPECT_EQ ((float) h.processor.fadeInGain, step.fadeAfter);
        EXPECT_EQ ((bool) h.processor.midiSingle, step.single);
        EXPECT_EQ (midi.getButtonText(), step.text);
    }
}
