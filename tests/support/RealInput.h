#pragma once

// Real mouse and keyboard input for tests under the test command's private Xvfb:
// the events are made by the X server itself (the XTest extension), so they reach
// a window exactly as a user's would, through JUCE's own event handling, focus
// and modifier tracking. Message thread. Each call waits until the server has
// taken the event and then lets JUCE's message loop handle it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace RealInput
{
    // Moves the pointer to a point of the screen, in JUCE's logical pixels.
    void moveTo (juce::Point<int> screenPosition);

    // Moves to the centre of a showing component's area (component pixels) and back.
    void moveTo (const juce::Component& component, juce::Point<int> localPosition);

    // Presses and releases a mouse button: 1 left, 2 middle, 3 right.
    void pressButton (int button);
    void releaseButton (int button);
    void click (int button);

    // Presses and releases a key by its X keysym name ("Control_L", "Return", "a").
    void pressKey (const char* keysymName);
    void releaseKey (const char* keysymName);

    // Types text of printable ASCII characters.
    void type (const juce::String& text);

    // Runs JUCE's message loop for a while so the events above are handled.
    void settle (int milliseconds = 60);

    // Runs JUCE's message loop until done() holds or timeoutMs have passed; true
    // if it holds. On a loaded machine events may take longer than settle's while.
    bool settleUntil (const std::function<bool()>& done, int timeoutMs = 5000);

    // Waits until a component on the desktop has its X window mapped and viewable,
    // so the events that follow reach it rather than the root window.
    bool waitUntilShown (const juce::Component& component, int timeoutMs = 5000);

    // Gives the X input focus to a showing component's window, as a window
    // manager would on a click, and waits until JUCE sees it. Without a window
    // manager a focus request carrying an older time than the last focus change
    // (another program's window, say) is ignored by the server.
    bool focusWindowOf (const juce::Component& component, int timeoutMs = 5000);
} // namespace RealInput
