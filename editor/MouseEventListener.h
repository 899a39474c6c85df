#pragma once

// Passes the mouse entering and leaving a component on to another component's
// own handlers (virtual calls, so the target's overrides run), with the event
// unchanged: its component is still the one the mouse moved over. The main panel
// attaches one, without nested children, to each control whose hover it needs.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

class MouseEventListener : public juce::MouseListener
{
public:
    void mouseEnter (const juce::MouseEvent& e) override; // [message]
    void mouseExit (const juce::MouseEvent& e) override; // [message]

    // Where the events go; not owned.
    juce::Component* targetComponent = nullptr;
};
