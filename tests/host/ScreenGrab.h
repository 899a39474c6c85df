#pragma once

// What the X server shows in an area of the screen, windows of other clients
// included: the plug-in's window is a native child window that the host's
// components cannot draw into a snapshot. Message thread, under an X server.

#include <juce_graphics/juce_graphics.h>

namespace ScreenGrab
{
    // The pixels of a screen area (physical pixels of screen 0) as an RGB image;
    // a null image when there is no X server.
    juce::Image grab (juce::Rectangle<int> screenArea);
} // namespace ScreenGrab
