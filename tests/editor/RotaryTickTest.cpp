#include "editor/RotaryTick.h"
#include "tests/editor/SliderSnapshot.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Anti-aliased edges move the ink's centre by far less than this (pixels).
    constexpr double centreTolerance = 0.3;
    constexpr double angleTolerance = 1.0 * pi / 180.0;
    // Ink area after anti-aliasing, as a share of the bar's exact area.
    constexpr double areaTolerance = 0.03;

    // Angle of a point about a centre, clockwise from straight up, in 0..2pi.
    double clockwiseFromUp (juce::Point<double> p, juce::Point<double> centre)
    {
        const double a = std::atan2 (p.x - centre.x, centre.y - p.y);
        return a < 0.0 ? a + 2.0 * pi : a;
    }

    double angleDifference (double a, double b)
    {
        return std::remainder (a - b, 2.0 * pi);
    }

    class RotaryTickTest : public testing::Test
    {
    protected:
        RotaryTickTest() { look.setColour (juce::Slider::thumbColourId, juce::Colours::white); }

        RotaryTick look;
        juce::Slider dial;
    };
} // namespace

// The bar stands 0.2 to 0.45 of the dial's side out from the centre, 0.05
// wide, at the start angle plus the value's share of the 288-degree sweep.
TEST_F (RotaryTickTest, BarPointsAtTheValue)
{
    const struct
    {
        int side;
        double value;
        double angle;
    } cases[] = {
        { 77, 0.0, 1.2 * pi }, // lower left
        { 77, 0.5, 2.0 * pi }, // straight up
        { 77, 1.0, 2.8 * pi }, // lower right
        { 77, 0.25, 1.6 * pi },
        { 47, 0.5, 2.0 * pi }, // the mixer
        { 47, 0.75, 2.4 * pi },
    };

    // A colour on the dial itself is not the look's: the bar stays white.
    dial.setColour (juce::Slider::thumbColourId, juce::Colours::red);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.side) + " px at " + juce::String (c.value));
        const auto image = SliderSnapshot::draw (dial, look, c.side, c.side, c.value);
        const auto bar = SliderSnapshot::centroid (image, SliderSnapshot::anyInk);
        const juce::Point<double> centre { c.side / 2.0, c.side / 2.0 };

        EXPECT_NEAR (bar.centre.getDistanceFrom (centre), 0.325 * c.side, centreTolerance);
        EXPECT_NEAR (angleDifference (clockwiseFromUp (bar.centre, centre), c.angle), 0.0, angleTolerance);
        EXPECT_NEAR (SliderSnapshot::axisDifference (bar.axisAngle, c.angle), 0.0, angleTolerance);

        const double area = 0.05 * c.side * 0.25 * c.side;
        EXPECT_NEAR (bar.weight, area, area * areaTolerance);

        const auto middle = image.getPixelAt ((int) bar.centre.x, (int) bar.centre.y);
        EXPECT_EQ (middle.withAlpha ((juce::uint8) 255), juce::Colours::white);
        EXPECT_EQ (middle.getAlpha(), 255);
    }
}

// Recolouring the look recolours every dial it draws.
TEST_F (RotaryTickTest, BarTakesTheLooksColour)
{
    look.setColour (juce::Slider::thumbColourId, juce::Colour (0xff40c080));
    const auto image = SliderSnapshot::draw (dial, look, 77, 77, 0.5);
    EXPECT_EQ (image.getPixelAt (38, 12), juce::Colour (0xff40c080)); // 26.5 above the centre
    EXPECT_EQ (image.getPixelAt (38, 30).getAlpha(), 0); // the gap inside the bar
    EXPECT_EQ (image.getPixelAt (38, 60).getAlpha(), 0); // nothing opposite
}
