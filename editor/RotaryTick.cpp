#include "editor/RotaryTick.h"

#include "editor/JuceCompat.h"

namespace
{
    // The pointer bar, in shares of the dial's smaller side: this wide, reaching
    // from the inner to the outer radius above the centre.
    constexpr float barWidth = 0.05f;
    constexpr float barInner = 0.2f;
    constexpr float barLength = 0.25f;
} // namespace

//==============================================================================
// Set-up (may allocate)

RotaryTick::RotaryTick()
{
    typefaces->applyTo (*this);
    JuceCompat::useLegacyMetrics (*this);
}

//==============================================================================
// Drawing

void RotaryTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto side = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;

    // Upright bar about the origin; the negative height grows it upwards.
    juce::Path bar;
    bar.addRectangle (-barWidth / 2.0f * side, -barInner * side, barWidth * side, -barLength * side);

    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
