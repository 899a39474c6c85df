// The painted face and control pictures carry the colours and places the editor's
// controls are laid over: measured on the embedded pictures as the editor decodes
// them.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The stated colours are "about" values on shaded, grained surfaces: flat
    // areas stay within a few levels of them.
    constexpr int spotTolerance = 8;

    // One probe of a picture: a pixel position, the colour expected there, and a label that names
    // the spot in failure traces.
    struct Spot
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };

    juce::Image picture (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // Takes a pointer and a count so that fixed arrays and the vector built in the ring test share
    // one check. Alpha must match exactly, while each colour channel may differ by up to the given
    // tolerance.
    void expectSpots (const juce::Image& image, const Spot* spots, size_t count, int tolerance)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto& spot = spots[i];
            SCOPED_TRACE (std::string (spot.what) + " at " + std::to_string (spot.x) + ", " + std::to_string (spot.y));
            const auto seen = image.getPixelAt (spot.x, spot.y);
            EXPECT_EQ (seen.getAlpha(), spot.expected.getAlpha());
            EXPECT_NEAR (seen.getRed(), spot.expected.getRed(), tolerance);
            EXPECT_NEAR (seen.getGreen(), spot.expected.getGreen(), tolerance);
            EXPECT_NEAR (seen.getBlue(), spot.expected.getBlue(), tolerance);
        }
    }

    // Plain mean of the three channels, ignoring alpha: for example slate (54, 78, 101) gives
    // 77.67.
    float brightness (juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f; }
} // namespace

TEST (Face, BackgroundHasTheStatedColoursAtItsPlaces)
{
    // The rings sit at fixed offsets from each disc's centre, 257 or 769 on row 231. The last
    // black key's x works out as 89 + 252 + 70 + 2 = 413.
    const juce::Colour slate (54, 78, 101), black (0, 0, 0);
    const Spot spots[] = {
        { "pitch range box", 61, 47, slate },
        { "pitch snap box", 452, 47, slate },
        { "timbre range box", 571, 47, slate },
        { "timbre snap box", 963, 47, slate },
        { "info box", 43, 400, slate },
        { "MIDI box", 43, 540, slate },
        { "timbre tab", 475, 380, slate },
        { "pitch disc centre", 257, 231, { 10, 20, 54 } },
        { "timbre disc centre", 769, 231, { 28, 20, 47 } },
        { "pitch black ring", 257 + 104, 231, black },
        { "timbre black ring", 769 - 104, 231, black },
        { "pitch rim, side", 257 + 138, 231, { 119, 134, 153 } },
        { "timbre rim, side", 769 - 139, 231, { 119, 134, 153 } },
        { "pitch outer ring, side", 257 + 189, 231, { 76, 111, 160 } },
        { "timbre outer ring, side", 769 + 189, 231, { 96, 103, 155 } },
        { "first white key", 94, 552, { 140, 194, 255 } },
        { "last white key", 418, 552, { 140, 194, 255 } },
        { "first black key", 97, 536, { 10, 40, 72 } },
        { "last black key", 89 + 3 * 84 + 70 + 2, 536, { 10, 40, 72 } },
        { "keyboard frame", 88, 545, black },
        { "pitch panel top", 250, 3, { 83, 99, 122 } },
        { "timbre panel top", 760, 3, { 83, 99, 122 } },
        { "pitch panel bottom", 500, 575, { 36, 53, 62 } },
        { "timbre panel bottom", 700, 575, { 39, 44, 70 } },
    };
    const auto face = picture (BinaryData::background_png, BinaryData::background_pngSize);
    // Stops before any pixels are read from an image that failed to decode.
    ASSERT_TRUE (face.isValid());
    expectSpots (face, spots, std::size (spots), spotTolerance);
}

TEST (Face, SeamIsADarkLineBesideALightOne)
{
    // clearly set apart from the panels either side, all the way down
    constexpr float contrast = 30.0f;
    const auto face = picture (BinaryData::background_png, BinaryData::background_pngSize);
    // The seam's columns are 511 (dark) and 512 (light), compared with 508 and 515 either side.
    // The rows run from near the top (1) to near the bottom (576) of the 578-high face.
    for (int y : { 1, 120, 300, 450, 576 })
    {
        SCOPED_TRACE ("y " + std::to_string (y));
        const float left = brightness (face.getPixelAt (508, y));
        const float dark = brightness (face.getPixelAt (511, y));
        const float light = brightness (face.getPixelAt (512, y));
        const float right = brightness (face.getPixelAt (515, y));
        // The dark column must sit more than 30 below the darker neighbour, and the light column
        // more than 30 above the brighter one.
        EXPECT_LT (dark, std::min (left, right) - contrast);
        EXPECT_GT (light, std::max (left, right) + contrast);
    }
}

TEST (Face, LightSocketsAreDarkInTheMiddle)
{
    constexpr float darkest = 40.0f;
    const auto face = picture (BinaryData::background_png, BinaryData::background_pngSize);
    for (auto centre : { juce::Point<int> (43, 470), juce::Point<int> (470, 470) })
    {
        SCOPED_TRACE (centre.toString().toStdString());
        EXPECT_LT (brightness (face.getPixelAt (centre.x, centre.y)), darkest);
        // The centre must also be at least 40 darker than the point 12 pixels to its right, so a
        // uniformly dark area fails.
        EXPECT_LT (brightness (face.getPixelAt (centre.x, centre.y)), brightness (face.getPixelAt (centre.x + 12, centre.y)) - darkest);
    }
}

//==============================================================================
TEST (Face, FollowRingColoursFollowTheAngleFromItsTop)
{
    const auto ring = picture (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
    ASSERT_TRUE (ring.isValid());

    // on the ring's middle radius (103.5 from the centre 111, 111), on either side
    auto onRing = [] (float degrees)
    {
        const float a = juce::degreesToRadians (degrees);
        // Angles run clockwise from the top. For example, 90 degrees gives floor(111 + 103.5) =
        // 214 and floor(111 - 0) = 111, so the point is (214, 111).
        return juce::Point<int> ((int) std::floor (111.0f + 103.5f * std::sin (a)), (int) std::floor (111.0f - 103.5f * std::cos (a)));
    };
    const juce::Colour transparent (0x00000000);
    // The plus and minus angles carry the same colour, so the shading may depend only on the
    // distance from the top, not on the side.
    const std::pair<float, juce::Colour> stops[] = { { 45.0f, { 51, 57, 71 } },
                                                     { -45.0f, { 51, 57, 71 } },
                                                     { 90.0f, { 19, 26, 43 } },
                                                     { -90.0f, { 19, 26, 43 } },
                                                     { 180.0f, { 5, 13, 31 } } };
    std::vector<Spot> spots;
    for (auto& [degrees, colour] : stops)
        spots.push_back ({ "ring", onRing (degrees).x, onRing (degrees).y, colour });
    // Equals onRing(0): floor(111 - 103.5) = 7, the top of the ring.
    spots.push_back ({ "marker dot", 111, 7, { 255, 255, 255 } });
    // A transparent expectation demands alpha exactly 0 at these points.
    spots.push_back ({ "middle", 111, 111, transparent });
    spots.push_back ({ "inside the ring", 111, 111 + 90, transparent });
    spots.push_back ({ "corner", 2, 2, transparent });
    expectSpots (ring, spots.data(), spots.size(), spotTolerance);
}

TEST (Face, ControlPicturesHaveTheirColours)
{
    const juce::Colour transparent (0x00000000);
    const Spot puckSpots[] = { { "slot", 27, 35, { 223, 113, 4 } }, { "corner", 1, 1, transparent } };
    const Spot ledSpots[] = { { "centre", 7, 7, { 0, 236, 210 } }, { "corner", 0, 0, transparent } };

    // the slot is darker at its top end
    const auto puck = picture (BinaryData::Puck_png, BinaryData::Puck_pngSize);
    expectSpots (puck, puckSpots, std::size (puckSpots), spotTolerance);
    // Compares the top end of the slot (y 8) with the probed spot (y 35) on the same column.
    EXPECT_LT (brightness (puck.getPixelAt (27, 8)), brightness (puck.getPixelAt (27, 35)));

    // the light fades from its centre to the rim
    const auto led = picture (BinaryData::LED_green_png, BinaryData::LED_green_pngSize);
    expectSpots (led, ledSpots, std::size (ledSpots), spotTolerance);
    // Green at the rim must be less than half of the green at the centre.
    EXPECT_LT (led.getPixelAt (15, 8).getGreen(), led.getPixelAt (8, 8).getGreen() / 2);
}

TEST (Face, OnLightsShareOneShapeInTheirTwoColours)
{
    const auto off = picture (BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize);
    const auto on = picture (BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize);
    ASSERT_TRUE (off.isValid() && on.isValid());

    // lettering only inside its box (8, 5)-(21, 26), in both pictures alike
    const auto box = juce::Rectangle<int>::leftTopRightBottom (8, 5, 22, 27);
    int opaque = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
        {
            const auto a = off.getPixelAt (x, y), b = on.getPixelAt (x, y);
            // ASSERT stops at the first differing pixel with its coordinates, rather than flooding
            // the log with one failure per pixel.
            ASSERT_EQ (a.getAlpha(), b.getAlpha()) << x << ", " << y;
            if (! box.contains (x, y))
            {
                ASSERT_EQ (a.getAlpha(), 0) << x << ", " << y;
            }
            // Only fully opaque pixels are compared by colour. Anti-aliased edge pixels are
            // blended, so their colours differ.
            if (a.getAlpha() == 255)
            {
                ++opaque;
                EXPECT_EQ (a, juce::Colour (162, 160, 235));
                EXPECT_EQ (b, juce::Colours::white);
            }
        }
    // Keeps fully transparent pictures from passing, since the loop would otherwise check nothing.
    EXPECT_GT (opaque, 20);
}
