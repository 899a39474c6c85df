#include "editor/RotaryDisplayTick.h"
#include "editor/SnapSlider.h"
#include "tests/editor/SliderSnapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr int side = 430;
    constexpr double centre = side / 2.0;

    // Ticks are 2.15 pixels wide and, at 48 semitones, under 2 pixels apart at
    // their inner end: they are counted on a snapshot drawn at this scale.
    constexpr float countScale = 3.0f;
    // A long tick's centre is found to within this of its angle.
    constexpr double tickAngleTolerance = 0.3 * pi / 180.0;

    const juce::Colour tickColour { 0xff203040 };
    const juce::Colour numberColour { 0xfffaebd7 };

    struct Run
    {
        double startAngle, endAngle;
        double middle() const { return (startAngle + endAngle) / 2.0; }
    };

    // Runs of ink met going round a circle of `radius` (design pixels) from just
    // before the sweep's start to just past its end (angles clockwise from up).
    std::vector<Run> runsOnCircle (const juce::Image& image, double radius, float scale)
    {
        std::vector<Run> runs;
        bool inside = false;
        const double from = 1.2 * pi - 0.05, to = 2.8 * pi + 0.05, step = 0.0002;
        for (double a = from; a <= to; a += step)
        {
            const int x = (int) ((centre + radius * std::sin (a)) * scale);
            const int y = (int) ((centre - radius * std::cos (a)) * scale);
            const bool ink = image.getPixelAt (x, y).getAlpha() >= 128;
            if (ink && ! inside)
                runs.push_back ({ a, a });
            if (ink)
                runs.back().endAngle = a;
            inside = ink;
        }
        return runs;
    }

    // The ticks and numbers for each range, as the ring is meant to show them.
    struct RangeCase
    {
        double snapTo;
        int ticks, longTicks;
        bool everyOtherNumber;
    };

    const RangeCase rangeCases[] = {
        { 2.0, 11, 3, false },
        { 4.0, 21, 5, false },
        { 6.0, 31, 7, false },
        { 12.0, 61, 13, false },
        { 24.0, 121, 25, false },
        { 48.0, 241, 49, true },
    };

    class RotaryDisplayTickTest : public testing::Test
    {
    protected:
        RotaryDisplayTickTest()
        {
            look.setColour (juce::Slider::thumbColourId, tickColour);
            look.setColour (juce::Slider::textBoxHighlightColourId, numberColour);
        }

        juce::Image drawRing (double snapTo, double value = 0.5, float scale = 1.0f)
        {
            ring.snapTo = snapTo;
            return SliderSnapshot::draw (ring, look, side, side, value, scale);
        }

        RotaryDisplayTick look;
        juce::SnapSlider ring { nullptr };
    };

    // Where the number of semitone k (counted from the first, -range/2) is centred.
    juce::Point<float> numberCentre (double snapTo, int k)
    {
        const double a = 1.2 * pi + k * (1.6 * pi / snapTo);
        return { (float) (centre + 189.888 * std::sin (a)), (float) (centre - 189.888 * std::cos (a) + 0.5) };
    }

    // How far the ring's pixels around a number differ from the given text drawn
    // in the number's font and place (sum of alpha differences, 0..255 each).
    double differenceFrom (const juce::Image& ring, const juce::String& text, juce::Point<float> at, float leftShift)
    {
        juce::Image reference (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (reference);
            g.setColour (numberColour);
            g.setFont (18.275f);
            g.drawText (text, juce::Rectangle<float> (258.0f, 258.0f).withCentre (at).translated (-leftShift, 0.0f), juce::Justification::centred, true);
        }

        double difference = 0.0;
        for (int y = (int) at.y - 12; y <= (int) at.y + 12; ++y)
            for (int x = (int) at.x - 22; x <= (int) at.x + 22; ++x)
                difference += std::abs (ring.getPixelAt (x, y).getAlpha() - reference.getPixelAt (x, y).getAlpha());
        return difference;
    }
} // namespace

// One long tick per semitone at the angle of its shift, four short ones
// between; the short ones reach further out, the long ones further in.
TEST_F (RotaryDisplayTickTest, TicksForEachRange)
{
    look.setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::transparentBlack);

    for (const auto& c : rangeCases)
    {
        SCOPED_TRACE ("range " + juce::String (c.snapTo));
        const auto image = drawRing (c.snapTo, 0.5, countScale);

        EXPECT_EQ ((int) runsOnCircle (image, 190.0, countScale).size(), c.ticks) << "all ticks";
        EXPECT_EQ ((int) runsOnCircle (image, 199.5, countScale).size(), c.ticks - c.longTicks) << "short ticks only";

        const auto longTicks = runsOnCircle (image, 172.0, countScale);
        ASSERT_EQ ((int) longTicks.size(), c.longTicks) << "long ticks only";
        for (int k = 0; k < c.longTicks; ++k)
            EXPECT_NEAR (longTicks[(size_t) k].middle(), 1.2 * pi + k * 1.6 * pi / c.snapTo, tickAngleTolerance)
                << "semitone " << k - c.longTicks / 2;

        EXPECT_EQ ((int) runsOnCircle (image, 168.0, countScale).size(), 0) << "nothing further in";
        EXPECT_EQ ((int) runsOnCircle (image, 201.5, countScale).size(), 0) << "nothing further out";
    }
}

// A number on every long tick, or on every other one above 24 semitones;
// positive ones carry a "+" and sit a little left, zero and negatives do not.
TEST_F (RotaryDisplayTickTest, NumbersForEachRange)
{
    look.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);

    for (const auto& c : rangeCases)
    {
        const auto image = drawRing (c.snapTo);
        for (int k = 0; k < c.longTicks; ++k)
        {
            const int number = k - c.longTicks / 2;
            SCOPED_TRACE ("range " + juce::String (c.snapTo) + ", number " + juce::String (number));
            const auto at = numberCentre (c.snapTo, k);
            const bool drawn = ! c.everyOtherNumber || k % 2 == 0;

            int inkNear = 0;
            for (int y = (int) at.y - 3; y <= (int) at.y + 3; ++y)
                for (int x = (int) at.x - 5; x <= (int) at.x + 5; ++x)
                    inkNear += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            if (! drawn)
            {
                EXPECT_EQ (inkNear, 0);
                continue;
            }
            EXPECT_GT (inkNear, 5);

            const auto plain = juce::String (number);
            const double asPlain = differenceFrom (image, plain, at, 0.0f);
            const double asPlus = differenceFrom (image, "+" + plain, at, 4.3f);
            if (number > 0)
                EXPECT_LT (asPlus * 4.0, asPlain);
            else
                EXPECT_LT (asPlain * 4.0, asPlus);
        }
    }
}

TEST_F (RotaryDisplayTickTest, ColoursComeFromTheLook)
{
    // Colours on the ring component itself are not the look's and go unused.
    ring.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    ring.setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::red);

    const auto image = drawRing (12.0);
    int ticks = 0, numbers = 0, reddish = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const auto colour = image.getPixelAt (x, y);
            ticks += colour == tickColour ? 1 : 0;
            numbers += colour == numberColour ? 1 : 0;
            reddish += colour.getAlpha() > 0 && colour.getRed() > colour.getGreen() + 40 ? 1 : 0;
        }
    EXPECT_GT (ticks, 61 * 20);
    EXPECT_GT (numbers, 13 * 10);
    EXPECT_EQ (reddish, 0);
}

// The ring shows the range alone: the slider's value changes nothing.
TEST_F (RotaryDisplayTickTest, ValueChangesNothing)
{
    const auto atMiddle = drawRing (24.0, 0.5);
    for (const double value : { 0.0, 0.3, 1.0 })
    {
        const auto other = drawRing (24.0, value);
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                differing += other.getPixelAt (x, y) != atMiddle.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "value " << value;
    }
}

// No positive, finite range or no forward sweep: nothing to mark, and the
// drawing ends at once.
TEST_F (RotaryDisplayTickTest, DrawsNothingWithoutARangeOrSweep)
{
    for (const double snapTo : { 0.0, -12.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        SCOPED_TRACE (snapTo);
        EXPECT_EQ (SliderSnapshot::inkedPixels (drawRing (snapTo)), 0);
    }

    ring.snapTo = 12.0;
    const float start = 1.2f * juce::MathConstants<float>::pi;
    const float end = 2.8f * juce::MathConstants<float>::pi;
    for (const auto& angles : { std::pair { end, start }, std::pair { start, start } })
    {
        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, side, side, 0.5f, angles.first, angles.second, ring);
        EXPECT_EQ (SliderSnapshot::inkedPixels (image), 0);
    }
}
