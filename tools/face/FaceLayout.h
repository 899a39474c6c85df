#pragma once

// Where everything lies on the face and the colours it is painted in. All
// coordinates are pixels of background.png (the editor's design space, 1024 x 578),
// x to the right and y down. Whatever lies under a control is placed from the
// editor's own layout table (editor/FaceLayout.h); the rest is the art's own.

#include <juce_graphics/juce_graphics.h>

#include "editor/FaceLayout.h"

namespace face
{
    constexpr int width = FaceLayout::designWidth;
    constexpr int height = FaceLayout::designHeight;

    // The timbre half repeats the pitch half this far to the right.
    constexpr float halfOffset = (float) FaceLayout::timbreHalfOffset;

    //==============================================================================
    // Panels: a vertical gradient in each half, split by a bevelled seam.
    const juce::Colour panelTop { 83, 99, 122 };
    const juce::Colour panelBottomPitch { 36, 53, 62 };
    const juce::Colour panelBottomTimbre { 39, 44, 70 };
    constexpr int seamDarkX = 511;
    constexpr int seamLightX = 512;
    const juce::Colour seamDark { 12, 16, 22 };
    const juce::Colour seamLight { 150, 166, 186 };

    //==============================================================================
    // Wheels: concentric rings around each wheel's centre (the wheel slider is
    // 330 square at 92, 66; its range ring 430 square at 42, 16).
    const juce::Point<float> pitchWheelCentre = FaceLayout::mainWheel.toFloat().getCentre();
    const juce::Point<float> timbreWheelCentre = FaceLayout::timbWheel.toFloat().getCentre();
    constexpr float discRadius = 93.0f; // glass disc, under the followed value text
    constexpr float followRadius = 115.0f; // black ring under the follow ring picture
    constexpr float rimRadius = 161.0f; // the puck's track (puck centre at 137)
    constexpr float lineRadius = 166.0f; // thin black line
    constexpr float ringRadius = 213.0f; // glossy ring under the range ticks and numbers

    const juce::Colour discPitch { 10, 20, 54 };
    const juce::Colour discTimbre { 28, 20, 47 };
    const juce::Colour rimColour { 119, 134, 153 };
    const juce::Colour ringPitch { 76, 111, 160 };
    const juce::Colour ringTimbre { 96, 103, 155 };
    const juce::Colour nearBlack { 4, 5, 8 };

    //==============================================================================
    // Knob bodies under the physics dials (77 square boxes at y 422) and the mixer
    // (47 square at 447, 504); the dials draw only their pointer bars on them.
    const float knobCentreY = FaceLayout::mainGravityDial.toFloat().getCentreY();
    const float knobCentresX[] = { FaceLayout::mainGravityDial.toFloat().getCentreX(),
                                   FaceLayout::mainInertiaDial.toFloat().getCentreX(),
                                   FaceLayout::mainSmoothDial.toFloat().getCentreX() };
    const float knobRadius = FaceLayout::mainGravityDial.toFloat().getWidth() / 2;
    constexpr float knobRimWidth = 3.0f;
    const juce::Colour knobColour { 89, 114, 163 };
    const juce::Point<float> mixerCentre = FaceLayout::mixerDial.toFloat().getCentre();
    const float mixerRadius = FaceLayout::mixerDial.toFloat().getWidth() / 2;
    const juce::Colour mixerColour { 92, 127, 152 };
    // the middle dial of each half sits in a recess cut into the wheel's ring
    constexpr float recessRadius = 44.0f;

    //==============================================================================
    // Boxes under the buttons and range choosers, with their captions.
    const juce::Colour slate { 54, 78, 101 };
    const juce::Colour captionColour { 255, 255, 255 };
    constexpr float captionHeight = 17.0f; // font height; the lettering is about 16 pixels high
    constexpr float captionStripHeight = 18.0f;
    constexpr float captionStripHalfWidth = 29.0f; // clears the wheel's ring beside the strip

    const juce::Rectangle<float> rangeBox = juce::Rectangle<float>::leftTopRightBottom (21, 19, 101, 75);
    const juce::Rectangle<float> snapBox = juce::Rectangle<float>::leftTopRightBottom (412, 19, 493, 75);
    const juce::Rectangle<float> rangeBoxTimbre = juce::Rectangle<float>::leftTopRightBottom (531, 19, 612, 75);
    const juce::Rectangle<float> snapBoxTimbre = juce::Rectangle<float>::leftTopRightBottom (923, 19, 1004, 75);
    const juce::Rectangle<float> infoBox = juce::Rectangle<float>::leftTopRightBottom (12, 385, 75, 416);
    const juce::Rectangle<float> infoStrip = juce::Rectangle<float>::leftTopRightBottom (12, 418, 75, 439);
    const juce::Rectangle<float> midiStrip = juce::Rectangle<float>::leftTopRightBottom (12, 495, 75, 513);
    const juce::Rectangle<float> midiBox = juce::Rectangle<float>::leftTopRightBottom (12, 517, 75, 563);

    //==============================================================================
    // Activity light sockets (16 across, under the 16 x 16 lights).
    const juce::Point<float> midiSocketCentre = FaceLayout::midiLed.toFloat().getCentre();
    const juce::Point<float> inputSocketCentre = FaceLayout::inputLed.toFloat().getCentre();
    const float socketRadius = FaceLayout::midiLed.toFloat().getWidth() / 2;

    //==============================================================================
    // Keyboard: four octaves from C under the 336 x 36 keyboard display at 89, 526.
    const juce::Rectangle<float> keyboardFrame = juce::Rectangle<float>::leftTopRightBottom (87, 525, 424, 564);
    const float keysLeft = (float) FaceLayout::keyboardDisplay.getX();
    const float keysTop = (float) FaceLayout::keyboardDisplay.getY();
    const float keysHeight = (float) FaceLayout::keyboardDisplay.getHeight();
    constexpr int whiteKeyCount = 28;
    constexpr float whiteKeyPitch = 12.0f;
    constexpr float whiteKeyWidth = 10.0f;
    constexpr float octaveWidth = 84.0f; // 7 white keys
    constexpr float blackKeyLefts[] = { 6.0f, 22.0f, 42.0f, 56.0f, 70.0f }; // C#, D#, F#, G#, A# within an octave
    constexpr float blackKeyWidth = 6.0f;
    constexpr float blackKeyHeight = 22.0f; // the display's 0.606 of 36, rounded up to whole pixels
    const juce::Colour whiteKeyColour { 140, 194, 255 };
    const juce::Colour blackKeyColour { 10, 40, 72 };

    //==============================================================================
    // Timbre tab left of the seam and the recess of the "On" light right of it,
    // both under the timbre toggle button (472, 331, 76, 96).
    const juce::Rectangle<float> timbreTab = juce::Rectangle<float>::leftTopRightBottom (472, 333, 506, 427);
    const juce::Rectangle<float> onRecess = juce::Rectangle<float>::leftTopRightBottom (513, 333, 549, 427);
    const juce::Colour arrowColour { 170, 180, 195 };

    //==============================================================================
    // Control pictures.
    constexpr int followSize = 222;
    constexpr float followOuterRadius = 111.0f;
    constexpr float followInnerRadius = 96.0f;
    constexpr float followDotDiameter = 13.0f;

    constexpr int puckWidth = 55;
    constexpr int puckHeight = 59;
    const juce::Colour puckSlot { 223, 113, 4 };

    const int ledSize = FaceLayout::inputLed.getWidth();
    const juce::Colour ledCentre { 0, 236, 210 };
    const juce::Colour ledRim { 0, 53, 47 };

    const int onLightSize = FaceLayout::onLight.getWidth();
    const juce::Rectangle<float> onLightTextBox = juce::Rectangle<float>::leftTopRightBottom (8, 5, 21, 26);
    const juce::Colour onLightOff { 162, 160, 235 };
    const juce::Colour onLightOn { 255, 255, 255 };
} // namespace face
