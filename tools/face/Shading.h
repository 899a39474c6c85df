#pragma once

// Drawing helpers shared by the face's painters: per-pixel shading of rings and
// discs (for lit metal and glass that JUCE's gradients cannot express), a simple
// light model, seeded grain, soft shadows and captions. Everything is
// deterministic, so the pictures come out the same on every run.

#include <functional>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace face
{
    //==============================================================================
    // Light comes from above the face and towards the viewer. A surface normal is
    // given by its tilt along the radius of a round part: slope > 0 leans outwards
    // (an outer bevel), slope < 0 inwards; angle is measured clockwise from
    // straight up, in radians.
    struct Lighting
    {
        // brightness factor of a surface tilted by slope at angle; exactly 1 for a
        // flat surface, so flat areas keep their base colour
        static float diffuse (float angle, float slope);
        // specular highlight 0..1 of a glossy surface
        static float specular (float angle, float slope, float exponent);
    };

    // Colour times a brightness factor plus a white highlight, clamped.
    juce::Colour shade (juce::Colour base, float brightness, float highlight = 0.0f);

    float smoothStep (float edge0, float edge1, float x);

    //==============================================================================
    // Shader of a round part: colour at a distance from the centre (pixels) and an
    // angle (radians clockwise from straight up). The colour's alpha is used.
    using RoundShader = std::function<juce::Colour (float radius, float angle)>;

    // Blends the annulus innerRadius..outerRadius (a disc when innerRadius is 0)
    // over the image, anti-aliased at both edges by 4 x 4 supersampling.
    void shadeRound (juce::Image& image, juce::Point<float> centre, float innerRadius, float outerRadius, const RoundShader& shader);

    //==============================================================================
    // Seeded grain: count values in -1..1, smoothed over `smoothing` neighbours so
    // that indexing it by radius or row gives brushed or turned metal.
    std::vector<float> makeGrain (int seed, int count, int smoothing);

    //==============================================================================
    // A soft shadow of a shape, offset downwards as if lit from above.
    void dropShadow (juce::Graphics& g, const juce::Path& shape, float opacity, int blurRadius, juce::Point<int> offset);

    // A soft shadow cast inside a shape by its upper rim (a recess).
    void innerShadow (juce::Graphics& g, const juce::Path& shape, float opacity, int blurRadius, juce::Point<int> offset);

    // One line of text centred in box, with a faint dark shadow one pixel below.
    void drawCaption (juce::Graphics& g, const juce::Typeface::Ptr& typeface, float fontHeight, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour);
} // namespace face
