#pragma once

// The range combo boxes of the main panel: a combo box that reports the mouse
// entering or leaving it to its owner's hover handler (JUCE tells only the
// component under the mouse, not its parent), and that draws no box of its own:
// only its text label shows, over the box painted in the background picture.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

class MyComboBox : public juce::ComboBox
{
public:
    MyComboBox(); // [message]

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override; // [message]
    void mouseExit (const juce::MouseEvent& e) override; // [message]
    void paint (juce::Graphics&) override; // [message]

    //==============================================================================
    // The panel whose hover handler hears this box, through its own mouseEnter
    // override; not owned. Set by the panel right after it makes the box, before
    // the box is shown.
    juce::Component* owner = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyComboBox)
};
