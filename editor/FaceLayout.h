#pragma once

// Where every control of the main panel lies, in pixels of background.png (the
// design space, 1024 x 578, x to the right and y down). EditorMain places its
// children here and the face generator (tools/face) paints the art under them
// from the same numbers, so controls and picture cannot drift apart.
//
// The timbre half repeats the pitch half 512 pixels to the right, except the
// follow dials and the snap buttons, whose sizes differ a little.

#include <juce_graphics/juce_graphics.h>

namespace FaceLayout
{
    constexpr int designWidth = 1024;
    constexpr int designHeight = 578;
    constexpr int timbreHalfOffset = 512;

    // Follow dials, under the wheels.
    inline const juce::Rectangle<int> mainFollowDial { 145, 119, 223, 223 };
    inline const juce::Rectangle<int> timbFollowDial { 658, 120, 222, 222 };

    // Physics dials, 77 square on a row at y 422.
    inline const juce::Rectangle<int> mainGravityDial { 85, 422, 77, 77 };
    inline const juce::Rectangle<int> mainInertiaDial { 217, 422, 77, 77 };
    inline const juce::Rectangle<int> mainSmoothDial { 351, 422, 77, 77 };
    inline const juce::Rectangle<int> timbGravityDial { 597, 422, 77, 77 };
    inline const juce::Rectangle<int> timbInertiaDial { 729, 422, 77, 77 };
    inline const juce::Rectangle<int> timbSmoothDial { 863, 422, 77, 77 };

    // Range rings around the wheels, and the wheels.
    inline const juce::Rectangle<int> mainRangeDisplay { 42, 16, 430, 430 };
    inline const juce::Rectangle<int> timbRangeDisplay { 554, 16, 430, 430 };
    inline const juce::Rectangle<int> timbWheel { 604, 66, 330, 330 };
    inline const juce::Rectangle<int> mainWheel { 92, 66, 330, 330 };

    // Mixer dial, buttons and the keyboard display.
    inline const juce::Rectangle<int> mixerDial { 447, 504, 47, 47 };
    inline const juce::Rectangle<int> midiButton { 12, 518, 63, 48 };
    inline const juce::Rectangle<int> infoBoxButton { 16, 386, 56, 28 };
    inline const juce::Rectangle<int> timbreToggleButton { 472, 331, 76, 96 };
    inline const juce::Rectangle<int> keyboardDisplay { 89, 526, 336, 36 };
    inline const juce::Rectangle<int> timbSnapButton { 928, 22, 74, 50 };
    inline const juce::Rectangle<int> mainSnapButton { 416, 26, 74, 42 };

    // The on light inside the timbre toggle, the activity lights, the range boxes.
    inline const juce::Rectangle<int> onLight { 514, 364, 32, 32 };
    inline const juce::Rectangle<int> inputLed { 462, 462, 16, 16 };
    inline const juce::Rectangle<int> midiLed { 35, 462, 16, 16 };
    inline const juce::Rectangle<int> timbRangeBox { 536, 22, 74, 50 };
    inline const juce::Rectangle<int> mainRangeBox { 24, 22, 74, 50 };

    // The floating value label's size; it moves to the dial it describes.
    inline const juce::Rectangle<int> floater { 0, 0, 40, 20 };
}
