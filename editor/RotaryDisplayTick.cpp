#include "editor/RotaryDisplayTick.h"

#include "editor/JuceCompat.h"
#include "editor/SnapSlider.h"

#include <cmath>

namespace
{
    // Tick shapes, in shares of the ring's smaller side: both this wide; the short
    // ones from 0.42 to 0.465 out, the long ones from 0.395 to 0.46.
    constexpr float tickWidth = 0.005f;
    constexpr float shortTickInner = 0.42f;
    constexpr float shortTickLength = 0.045000017f;
    constexpr float longTickInner = 0.395f;
    constexpr float longTickLength = 0.065f;

    // Five ticks per semitone: a long one and four short ones (0.2 semitone apart).
    constexpr int ticksPerSemitone = 5;

    // The accumulated angle may fall this short of the end (radians) and still
    // draw the last tick.
    constexpr float endTolerance = 0.001f;

    // Numbers: font height and radius in shares of the smaller side, half a pixel
    // lower; a text box of this share of the width; "+" numbers moved left by a
    // share of the side so the digits, not the sign, sit on the tick.
    constexpr float numberHeight = 0.0425f;
    constexpr float numberRadius = 0.4416f;
    constexpr float numberDrop = 0.5f;
    constexpr float numberBoxPerWidth = 0.6f;
    constexpr float plusShift = 0.01f;

    // Above this range every other number is left out, or they would touch.
    constexpr float thinningAbove = 24.0f;

    // Shortest form of a whole number as a float prints it, with "+" on positives.
    juce::String numberText (float v)
    {
        auto text = juce::String (v);
        return v < 1.0f ? text : "+" + text;
    }
} // namespace

//==============================================================================
// Set-up (may allocate)

RotaryDisplayTick::RotaryDisplayTick()
{
    typefaces->applyTo (*this);
    JuceCompat::useLegacyMetrics (*this);
}

//==============================================================================
// Drawing

void RotaryDisplayTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    auto* snapSlider = dynamic_cast<juce::SnapSlider*> (&slider);
    if (snapSlider == nullptr)
        return;

    // Without a positive range or a forward sweep there is nothing to mark,
    // and the tick step below would never reach the end.
    const auto snap = (float) snapSlider->snapTo;
    if (! std::isfinite (snap) || snap <= 0.0f || ! (rotaryEndAngle > rotaryStartAngle))
        return;

    const auto side = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;

    juce::Path shortTick;
    shortTick.addRectangle (-tickWidth / 2.0f * side, -shortTickInner * side, tickWidth * side, -shortTickLength * side);
    juce::Path longTick;
    longTick.addRectangle (-tickWidth / 2.0f * side, -longTickInner * side, tickWidth * side, -longTickLength * side);

    const float step = (rotaryEndAngle - rotaryStartAngle) / (snap * (float) ticksPerSemitone);
    const float last = rotaryEndAngle + endTolerance;

    // The angle is accumulated step by step; a step too small to move it in
    // float ends the ring rather than looping on one angle. All ticks go into
    // one path, filled once: they never overlap, and one fill of the ring
    // costs far less than one per tick.
    juce::Path ticks;
    int shortTicksToCome = 0;
    for (float a = rotaryStartAngle; a <= last && a + step > a; a += step)
    {
        const auto place = juce::AffineTransform::rotation (a).translated (cx, cy);
        if (shortTicksToCome == 0)
        {
            ticks.addPath (longTick, place);
            shortTicksToCome = ticksPerSemitone - 1;
        }
        else
        {
            ticks.addPath (shortTick, place);
            --shortTicksToCome;
        }
    }
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillPath (ticks);

    // Numbers go over the ticks, one per long tick, from -range/2 up.
    g.setFont (numberHeight * side);
    const float semitoneStep = step * (float) ticksPerSemitone;
    const bool thinned = snap > thinningAbove;
    const float radius = numberRadius * side;
    const float boxSide = numberBoxPerWidth * (float) width;

    float v = -snap / 2.0f;
    int index = 0;
    for (float a = rotaryStartAngle; a <= last && a + semitoneStep > a; a += semitoneStep, v += 1.0f, ++index)
    {
        if (thinned && index % 2 != 0)
            continue;

        g.setColour (findColour (juce::Slider::textBoxHighlightColourId));
        const float upright = a + juce::MathConstants<float>::halfPi;
        const juce::Point<float> q { cx - radius * std::cos (upright), cy - radius * std::sin (upright) + numberDrop };
        auto box = juce::Rectangle<float> (boxSide, boxSide).withCentre (q);
        if (v >= 1.0f)
            box = box.translated (-plusShift * side, 0.0f);

        g.drawText (numberText (v), box, juce::Justification::centred, true);
    }
}
