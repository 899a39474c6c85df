#include "editor/MainRotaryDraw.h"

#include "editor/JuceCompat.h"

#include <BinaryData.h>

namespace
{
    // The puck's path: this share of the smaller side from the centre, just inside
    // the wheel face's rim.
    constexpr float puckRadiusPerSide = 0.416f;

    // The puck picture was drawn for a 356-pixel wheel; it scales with the width.
    constexpr float puckDesignWidth = 356.0f;

    struct PuckPlacement
    {
        juce::Point<float> centre;
        float angle = 0.0f; // radians, clockwise from straight up
        float scale = 1.0f;
    };

    PuckPlacement placePuck (int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle)
    {
        const auto side = (float) juce::jmin (width, height);
        const auto cx = (float) (x + width / 2);
        const auto cy = (float) (y + height / 2);
        const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        const float radius = puckRadiusPerSide * side;

        // 0 rad is straight up and angles grow clockwise, screen y pointing down.
        const float upright = angle + juce::MathConstants<float>::halfPi;
        return { { cx - radius * std::cos (upright), cy - radius * std::sin (upright) },
                 angle,
                 (float) width / puckDesignWidth };
    }
} // namespace

//==============================================================================
// Set-up (may allocate)

MainRotaryDraw::MainRotaryDraw()
    : puckImg (juce::ImageCache::getFromMemory (BinaryData::Puck_png, BinaryData::Puck_pngSize))
{
    typefaces->applyTo (*this);
    JuceCompat::useLegacyMetrics (*this);
}

//==============================================================================
// Drawing

void MainRotaryDraw::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto puck = placePuck (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    const float halfWidth = (float) puckImg.getWidth() / 2.0f;
    const float halfHeight = (float) puckImg.getHeight() / 2.0f;

    // Turn the picture about its own centre, put that centre on the origin,
    // scale it, then move it onto the path.
    const auto transform = juce::AffineTransform::rotation (puck.angle, halfWidth, halfHeight)
                               .translated (-halfWidth, -halfHeight)
                               .scaled (puck.scale)
                               .translated (puck.centre.x, puck.centre.y);

    g.drawImageTransformed (puckImg, transform, false);
}
