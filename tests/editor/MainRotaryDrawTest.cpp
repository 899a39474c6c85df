#include "editor/MainRotaryDraw.h"
#include "tests/editor/SliderSnapshot.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Resampling moves an alpha-weighted centre by far less than this (pixels).
    constexpr double centreTolerance = 0.3;
    // The slot is a thin line a few dozen pixels long: its axis is found to
    // within about a degree.
    constexpr double turnTolerance = 1.5 * pi / 180.0;
    // Ink area after resampling, as a share of the exact scaled area.
    constexpr double areaTolerance = 0.03;

    bool isSlot (juce::Colour c) // the orange slot along the puck's centre line
    {
        return c.getAlpha() > 128 && c.getSaturation() > 0.5f && c.getHue() > 0.02f && c.getHue() < 0.15f;
    }

    struct PuckCase
    {
        int width, height;
        double value;
        double expectedX, expectedY; // puck centre, design pixels
        double expectedTurn; // radians, clockwise
        float startAngle = 1.2f * juce::MathConstants<float>::pi; // JUCE's default sweep
        float endAngle = 2.8f * juce::MathConstants<float>::pi;
    };

    // Wheel of 330: radius 0.416 x 330 = 137.28 about (165, 165), scale 330/356;
    // the sweep runs from 216 degrees (value 0) through the top to 504 (value 1).
    const PuckCase puckCases[] = {
        { 330, 330, 0.5, 165.0, 27.72, 2.0 * pi },
        { 330, 330, 0.0, 84.31, 276.06, 1.2 * pi },
        { 330, 330, 1.0, 245.69, 276.06, 2.8 * pi },
        // not square: the radius follows the smaller side, the centre the middle,
        // the scale the width (low on the wheel, where the larger puck fits)
        { 400, 330, 0.0, 119.31, 276.06, 1.2 * pi },
        // odd sides: the centre is truncated to whole pixels
        { 331, 330, 0.5, 165.0, 27.72, 2.0 * pi },
        { 330, 331, 0.0, 84.31, 276.06, 1.2 * pi },
        // the angle comes from the slider's rotary parameters: here 90 to 270 degrees
        { 330, 330, 0.0, 165.0 + 137.28, 165.0, 0.5 * pi, 0.5f * juce::MathConstants<float>::pi, 1.5f * juce::MathConstants<float>::pi },
        { 330, 330, 0.5, 165.0, 165.0 + 137.28, pi, 0.5f * juce::MathConstants<float>::pi, 1.5f * juce::MathConstants<float>::pi },
    };

    class MainRotaryDrawTest : public testing::Test
    {
    protected:
        MainRotaryDraw lookAndFeel;
        juce::Slider wheel;
    };
} // namespace

TEST_F (MainRotaryDrawTest, PuckTravelsAndTurnsWithTheValue)
{
    ASSERT_TRUE (lookAndFeel.puckImg.isValid());
    ASSERT_EQ (lookAndFeel.puckImg.getWidth(), 55);
    ASSERT_EQ (lookAndFeel.puckImg.getHeight(), 59);

    // Where the picture's ink and slot sit within the picture itself.
    const auto& puck = lookAndFeel.puckImg;
    const auto pictureInk = SliderSnapshot::centroid (puck, SliderSnapshot::anyInk);
    const auto pictureSlot = SliderSnapshot::centroid (puck, isSlot);
    ASSERT_GT (pictureSlot.weight, 20.0);
    const juce::Point<double> pictureCentre { puck.getWidth() / 2.0, puck.getHeight() / 2.0 };
    const auto inkOffset = pictureInk.centre - pictureCentre;

    for (const auto& c : puckCases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.value));
        wheel.setRotaryParameters (c.startAngle, c.endAngle, true);
        const auto image = SliderSnapshot::draw (wheel, lookAndFeel, c.width, c.height, c.value);
        const auto ink = SliderSnapshot::centroid (image, SliderSnapshot::anyInk);
        const auto slot = SliderSnapshot::centroid (image, isSlot);

        // The ink's centre is the picture's, turned and scaled about the puck centre.
        const double scale = c.width / 356.0;
        const auto turned = inkOffset.rotatedAboutOrigin (c.expectedTurn) * scale;
        EXPECT_NEAR (ink.centre.x, c.expectedX + turned.x, centreTolerance);
        EXPECT_NEAR (ink.centre.y, c.expectedY + turned.y, centreTolerance);
        EXPECT_NEAR (ink.weight, pictureInk.weight * scale * scale, pictureInk.weight * scale * scale * areaTolerance);

        // The slot keeps pointing away from the wheel's centre.
        EXPECT_NEAR (SliderSnapshot::axisDifference (slot.axisAngle, pictureSlot.axisAngle + c.expectedTurn), 0.0, turnTolerance);
    }
}

// Nothing but the puck: no track, arc, knob or text, and nothing at all
// without a picture.
TEST_F (MainRotaryDrawTest, DrawsOnlyThePuck)
{
    const auto image = SliderSnapshot::draw (wheel, lookAndFeel, 330, 330, 0.5);
    const auto ink = SliderSnapshot::centroid (image, SliderSnapshot::anyInk);
    int outside = 0;
    for (int y = 0; y < 330; ++y)
        for (int x = 0; x < 330; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0 && juce::Point<double> (x + 0.5, y + 0.5).getDistanceFrom (ink.centre) > 40.0)
                ++outside;
    EXPECT_EQ (outside, 0);

    lookAndFeel.puckImg = {};
    EXPECT_EQ (SliderSnapshot::inkedPixels (SliderSnapshot::draw (wheel, lookAndFeel, 330, 330, 0.5)), 0);
}
