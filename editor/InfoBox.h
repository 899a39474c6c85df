#pragma once

// The help box: an always-on-top desktop window beside the plug-in window that
// explains the control under the mouse, by the control's component name. The
// main panel (EditorMain) creates and deletes it; message thread only.

#include "editor/TarvendaleLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class EditorMain;

class InfoBox : public juce::DocumentWindow
{
public:
    //==============================================================================
    // Made only by EditorMain::openInfoBox; placed on the desktop at once.
    InfoBox (EditorMain* owner, const juce::String& name, juce::Colour backgroundColour, int requiredButtons); // [message]
    ~InfoBox() override; // [message]

    //==============================================================================
    // Shows the entry whose key equals name (case-sensitive); an unknown name
    // keeps the title and text shown so far.
    void setInfoFor (const juce::String& name); // [message]

    // The mouse left the box: the panel looks again at what lies under it.
    void mouseExit (const juce::MouseEvent& e) override; // [message]

    // The title bar's close button: turns the panel's help button off, whose
    // handler deletes this window; nothing of the window is touched after that.
    void closeButtonPressed() override; // [message]

    //==============================================================================
    // Where a new box goes before the panel moves it beside itself: 600 x 360
    // centred in the primary display's user area less 20 pixels a side; with no
    // primary display, in the display that holds the panel; with no display at
    // all, centred on the panel.
    static juce::Rectangle<int> startBounds (const juce::Displays::Display* primaryDisplay,
                                             const juce::Displays::Display* panelDisplay,
                                             juce::Rectangle<int> panelScreenArea); // [message]

    static constexpr int boxWidth = 600;
    static constexpr int boxHeight = 360;

    //==============================================================================
    juce::String infoTitle; // title of the entry shown last
    juce::TextEditor helpText; // read-only text area, the non-owned content
    TarvendaleLookAndFeel boxLookAndFeel; // title bar, its button and the text area
    EditorMain* owner = nullptr; // the panel that opened the box; not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBox)
};
