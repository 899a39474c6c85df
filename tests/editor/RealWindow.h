#pragma once

// Real desktop windows for the look-and-feel tests that need one (focus, an
// item list that opens, a text editor that takes the keyboard). The test command
// runs every test under a private X server; these tests first assert that there
// is one (XServerSetup::hasDisplay).

#include "support/RealInput.h"
#include "support/XServerSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RealWindow
{
    // A desktop window holding one control at the given bounds.
    struct ControlWindow
    {
        ControlWindow (juce::Component& control, juce::Rectangle<int> controlBounds)
        {
            panel.addAndMakeVisible (control);
            control.setBounds (controlBounds);
            panel.setBounds (200, 200, 300, 200);
            panel.addToDesktop (0);
            panel.setVisible (true);
            RealInput::waitUntilShown (panel);
            RealInput::settle (300);
        }

        ~ControlWindow() { panel.removeFromDesktop(); }

        juce::Component panel;
    };
} // namespace RealWindow
