#pragma once

// Paints background.png, the editor's face: the two panels and their seam, the
// wheels with their rings, the boxes and captions, the knob bodies, the light
// sockets, the keyboard and the timbre tab. The controls of the editor lie over
// these painted parts and draw only what moves. Message thread (a tool).

#include "FaceFonts.h"

namespace face
{
    class BackgroundPainter
    {
    public:
        explicit BackgroundPainter (const FaceFonts& fontsToUse);

        // The whole face, width x height, opaque (juce::Image::RGB).
        juce::Image paint() const;

    private:
        struct Half
        {
            float offset; // 0 for the pitch half, halfOffset for the timbre half
            juce::Point<float> wheelCentre;
            juce::Colour disc, ring, panelBottom;
        };

        void paintPanel (juce::Image& image, const Half& half) const;
        void paintSeam (juce::Graphics& g) const;
        void paintBox (juce::Graphics& g, juce::Rectangle<float> box) const;
        void paintCaptionStrip (juce::Graphics& g, juce::Rectangle<float> strip, const juce::String& text) const;
        void paintBoxes (juce::Graphics& g, const Half& half) const;
        void paintInfoAndMidi (juce::Graphics& g) const;
        void paintWheel (juce::Image& image, const Half& half) const;
        void paintWheelRings (juce::Image& image, const Half& half) const;
        void paintDisc (juce::Image& image, const Half& half) const;
        void paintRecess (juce::Image& image, juce::Point<float> centre) const;
        void paintKnob (juce::Image& image, juce::Point<float> centre, float radius, juce::Colour body, int seed) const;
        void paintKnobs (juce::Image& image, const Half& half) const;
        void paintMixer (juce::Image& image) const;
        void paintSockets (juce::Image& image) const;
        void paintKeyboard (juce::Image& image) const;
        void paintTimbreTab (juce::Graphics& g) const;
        void paintEdges (juce::Graphics& g) const;

        const FaceFonts& fonts;
    };
} // namespace face
