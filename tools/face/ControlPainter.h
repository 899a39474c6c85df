#pragma once

// Paints the pictures that the editor's controls draw over the face: the follow
// ring, the wheels' puck, the activity light and the two "On" lights. Each is
// RGBA (juce::Image::ARGB) on a transparent ground. Message thread (a tool).

#include "FaceFonts.h"

namespace face
{
    class ControlPainter
    {
    public:
        explicit ControlPainter (const FaceFonts& fontsToUse);

        juce::Image followRing() const; // followWheel.png, 222 x 222
        juce::Image puck() const; // Puck.png, 55 x 59
        juce::Image activityLight() const; // LED_green.png, 16 x 16
        juce::Image onLight (bool lit) const; // On_graphic_on.png / On_graphic_off.png, 32 x 32

    private:
        static juce::Colour followRingColour (float degreesFromTop);
        juce::Path onLettering() const;

        const FaceFonts& fonts;
    };
} // namespace face
