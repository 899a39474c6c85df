#include "editor/EmbeddedTypefaces.h"
#include "editor/FollowDial.h"
#include "editor/JuceCompat.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr int dialSize = 223; // the pitch follower's design size
    constexpr float pi = juce::MathConstants<float>::pi;

    // The follow ring picture is 222 pixels across with its marker dot centred
    // 104 pixels above the middle.
    constexpr float markerRadiusShare = 104.0f / 222.0f;

    // A follow dial as the main panel sets it up: the wheel slider's rotary angles
    // and the processor, never prepared, its wheels set by each test.
    struct DialFixture
    {
        explicit DialFixture (int wheelIndex = 0)
        {
            dial.rotaryParameters = juce::Slider().getRotaryParameters();
            dial.setSize (dialSize, dialSize);
            dial.setPluginInfo (&processor, wheelIndex);
        }

        juce::Image draw() { return dial.createComponentSnapshot (dial.getLocalBounds(), true, 1.0f); }

        TarvendaleAudioProcessor processor;
        FollowDial dial;
    };

    // Angle, clockwise from straight up, of the brightest point on the ring's
    // marker circle, searched in 1 degree steps.
    float brightestRingAngle (const juce::Image& image)
    {
        const float centre = (float) image.getWidth() / 2.0f;
        const float radius = markerRadiusShare * (float) image.getWidth();
        float bestAngle = 0.0f, bestBrightness = -1.0f;
        for (int degrees = 0; degrees < 360; ++degrees)
        {
            const float a = juce::degreesToRadians ((float) degrees);
            const auto pixel = image.getPixelAt (juce::roundToInt (centre + radius * std::sin (a)),
                                                 juce::roundToInt (centre - radius * std::cos (a)));
            const float brightness = pixel.getBrightness() * pixel.getFloatAlpha();
            if (brightness > bestBrightness)
            {
                bestBrightness = brightness;
                bestAngle = a;
            }
        }
        return bestAngle;
    }

    float angleDistance (float a, float b)
    {
        return std::abs (std::remainder (a - b, 2.0f * pi));
    }

    // Drawings of the same thing along different paths of the renderer (clipped
    // or not) may differ by rounding in 8-bit channels.
    constexpr int drawRounding = 2;

    // The largest difference of any premultiplied channel over a region of two
    // images (unpremultiplied colours of nearly clear pixels are mere noise).
    int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
    {
        int largest = 0;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
                for (auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                                p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    largest = std::max (largest, std::abs ((int) d));
            }
        return largest;
    }

    bool isBlank (const juce::Image& image, juce::Rectangle<int> region)
    {
        return largestDifference (image, juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true), region) == 0;
    }

    // A text as the dial is to write it: whitesmoke at the given opacity, centred
    // in a box, in a face at a height, on an empty image of the dial's size.
    juce::Image textAlone (const juce::String& text, const juce::Typeface::Ptr& face, float height, float opacity,
                           juce::Rectangle<float> box)
    {
        juce::Image image (juce::Image::ARGB, dialSize, dialSize, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::whitesmoke.withMultipliedAlpha (opacity));
        g.setFont (JuceCompat::makeFont (face, height));
        g.drawText (text, box, juce::Justification::centred, true);
        return image;
    }

    // The value box (x, y, width, height as shares of the dial): inside the ring's
    // hole, so nothing else draws there.
    constexpr float size = (float) dialSize;
    const juce::Rectangle<float> valueBox { 0.1f * size, 0.375f * size, 0.8f * size, 0.25f * size };

    juce::Image valueAlone (const juce::String& text)
    {
        juce::SharedResourcePointer<EmbeddedTypefaces> faces;
        return textAlone (text, faces->display, size / 6.0f, 0.4f, valueBox);
    }

    // The version line's box, and the rows of it below the value text's reach.
    const juce::Rectangle<float> versionBox { size / 2.0f - size / 3.0f, size / 2.0f, 2.0f * size / 3.0f, 0.25f * size };
    const juce::Rectangle<int> versionOnlyRows = versionBox.withTop (0.6f * size).getSmallestIntegerContainer();

    juce::Image versionAlone (const juce::String& text, float opacity)
    {
        juce::SharedResourcePointer<EmbeddedTypefaces> faces;
        return textAlone (text, faces->noto, size / 12.0f, opacity, versionBox);
    }

    // The follow ring picture drawn alone, turned by an angle (radians clockwise
    // from upright) and stretched over an image of the dial's size.
    juce::Image ringAlone (float angle)
    {
        const auto picture = juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
        const float pw = (float) picture.getWidth(), ph = (float) picture.getHeight();
        juce::Image image (juce::Image::ARGB, dialSize, dialSize, true);
        juce::Graphics g (image);
        g.drawImageTransformed (picture, juce::AffineTransform::rotation (angle, pw / 2.0f, ph / 2.0f).scaled (size / pw, size / ph));
        return image;
    }

    const juce::Rectangle<int> aboveValueBox = juce::Rectangle<int> (dialSize, dialSize).withBottom ((int) valueBox.getY());
    const juce::Rectangle<int> belowValueBox = juce::Rectangle<int> (dialSize, dialSize).withTop ((int) valueBox.getBottom() + 1);

    void tick (FollowDial& dial, int count)
    {
        for (int i = 0; i < count; ++i)
            dial.timerCallback();
    }
} // namespace

//==============================================================================
// The ring turns with the followed position over the wheel's 1.2 pi .. 2.8 pi
// arc, its marker where the wheel's pointer would point; positions off the
// wheel's arc turn it further, unclamped.
TEST (FollowDial, RingMarkerPointsAtTheFollowedPosition)
{
    struct Case
    {
        int wheelIndex;
        double position;
        float degreesFromTop;
    };
    const Case cases[] = {
        { 0, 0.5, 0.0f }, // upright, as drawn
        { 0, 0.75, 72.0f }, // 0.4 pi right
        { 0, 0.0, -144.0f }, // the wheel's start
        { 0, 1.0, 144.0f }, // the wheel's end
        { 0, 0.25, -72.0f },
        { 0, 1.125, 180.0f }, // a transposition beyond the arc
        { 1, 0.75, 72.0f }, // the timbre wheel
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wheel " + juce::String (c.wheelIndex) + ", position " + juce::String (c.position));
        DialFixture f (c.wheelIndex);
        auto& shown = c.wheelIndex == 0 ? f.processor.mainWheel : f.processor.timbWheel;
        auto& other = c.wheelIndex == 0 ? f.processor.timbWheel : f.processor.mainWheel;
        shown.position = c.position;
        other.position = c.position + 0.3; // the dial must not show this one
        tick (f.dial, 1);

        const auto image = f.draw();
        EXPECT_LT (angleDistance (brightestRingAngle (image), juce::degreesToRadians (c.degreesFromTop)),
                   juce::degreesToRadians (4.0f));

        // pixel for pixel the whole picture, turned about its own centre by the
        // wheel's angle for the position, then stretched over the dial; the
        // value box in the ring's hole aside
        const auto& arc = f.dial.rotaryParameters;
        const auto ring = ringAlone (arc.startAngleRadians + (float) c.position * (arc.endAngleRadians - arc.startAngleRadians));
        EXPECT_LE (largestDifference (image, ring, aboveValueBox), drawRounding);
        EXPECT_LE (largestDifference (image, ring, belowValueBox), drawRounding);
    }
}

// The value: range x (position - 0.5) semitones with two decimals, taken at
// the last tick. The text is compared with the same words drawn alone.
TEST (FollowDial, WritesTheFollowedShiftInSemitones)
{
    struct Case
    {
        double range;
        double position;
        const char* text;
        const char* wrongText;
    };
    const Case cases[] = {
        { 12.0, 0.75, "3.00", "3.01" },
        { 12.0, 0.5, "0.00", "0.0" },
        { -1.0, 0.0, "0.50", "-0.50" }, // no range read yet
        { 2.0, 1.25, "1.50", "1.5" }, // beyond the wheel's arc
        { 48.0, 0.0, "-24.00", "24.00" },
        { 6.0, 0.1, "-2.40", "-2.4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        DialFixture f;
        f.processor.mainWheel.rangeSemitones = c.range;
        f.processor.mainWheel.position = c.position;
        tick (f.dial, 1);

        const auto box = valueBox.getSmallestIntegerContainer();
        const auto image = f.draw();
        EXPECT_LE (largestDifference (image, valueAlone (c.text), box), drawRounding);
        EXPECT_GT (largestDifference (image, valueAlone (c.wrongText), box), 16) << "the comparison tells texts apart";
    }
}

TEST (FollowDial, ShowsThePositionOfItsLastTickOnly)
{
    DialFixture f;
    f.processor.mainWheel.rangeSemitones = 12.0;
    f.processor.mainWheel.position = 0.75;
    tick (f.dial, 1);
    f.processor.mainWheel.position = 0.25;

    const auto box = valueBox.getSmallestIntegerContainer();
    EXPECT_LE (largestDifference (f.draw(), valueAlone ("3.00"), box), drawRounding);
    tick (f.dial, 1);
    EXPECT_LE (largestDifference (f.draw(), valueAlone ("-3.00"), box), drawRounding);
}

TEST (FollowDial, DrawsNothingAndCountsNothingWithoutItsProcessor)
{
    TarvendaleAudioProcessor processor;
    FollowDial dial;
    dial.setSize (dialSize, dialSize);
    tick (dial, 600); // the version line's countdown must not run yet
    const auto image = dial.createComponentSnapshot (dial.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (isBlank (image, image.getBounds()));

    dial.setPluginInfo (&processor, 0);
    tick (dial, 500);
    const auto afterProcessor = dial.createComponentSnapshot (dial.getLocalBounds(), true, 1.0f);
    EXPECT_FALSE (isBlank (afterProcessor, afterProcessor.getBounds())) << "ring and value";
    EXPECT_TRUE (isBlank (afterProcessor, versionOnlyRows)) << "no version line 500 ticks after the processor came";
    tick (dial, 1);
    const auto withLine = dial.createComponentSnapshot (dial.getLocalBounds(), true, 1.0f);
    EXPECT_FALSE (isBlank (withLine, versionOnlyRows)) << "the line shows from the 501st tick";
}

// The version line shows once, from the 501st tick after the dial gets its
// processor to the 799th, at 0.6 opacity and over its last 29 ticks fading
// by 0.02 a tick.
TEST (FollowDial, VersionLineShowsOnceAndFades)
{
    struct Case
    {
        int tick;
        float opacity;
    };
    const Case cases[] = {
        { 1, 0.0f },
        { 500, 0.0f },
        { 501, 0.6f },
        { 700, 0.6f },
        { 770, 0.6f },
        { 771, 0.58f },
        { 790, 0.2f },
        { 799, 0.02f },
        { 800, 0.0f },
        { 1200, 0.0f },
    };

    DialFixture f;
    const juce::String line = " 64 bit  v.5.3.1"; // not loaded by a plug-in client: no format name
    int ticked = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("tick " + juce::String (c.tick));
        tick (f.dial, c.tick - ticked);
        ticked = c.tick;

        const auto image = f.draw();
        if (c.opacity == 0.0f)
            EXPECT_TRUE (isBlank (image, versionOnlyRows));
        else
            EXPECT_LE (largestDifference (image, versionAlone (line, c.opacity), versionOnlyRows), drawRounding);
    }
}

// The format comes from the processor's wrapper type, as JUCE's plug-in client
// sets it before the processor is made.
TEST (FollowDial, VersionLineNamesThePluginFormat)
{
    using Type = juce::AudioProcessor::WrapperType;
    struct Case
    {
        Type type;
        const char* line;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "VST3 64 bit  v.5.3.1" },
        { juce::AudioProcessor::wrapperType_VST, "VST 64 bit  v.5.3.1" },
        { juce::AudioProcessor::wrapperType_AAX, "AAX 64 bit  v.5.3.1" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU 64 bit  v.5.3.1" },
        { juce::AudioProcessor::wrapperType_Standalone, " 64 bit  v.5.3.1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        DialFixture f;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (f.processor.wrapperType, c.type);

        f.dial.setPluginInfo (&f.processor, 0); // a second call changes nothing
        tick (f.dial, 501);
        const auto image = f.draw();
        EXPECT_LE (largestDifference (image, versionAlone (c.line, 0.6f), versionOnlyRows), drawRounding);
        EXPECT_GT (largestDifference (image, versionAlone ("VST2 64 bit  v.5.3.1", 0.6f), versionOnlyRows), 16);
    }
}
