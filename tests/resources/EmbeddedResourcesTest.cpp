// The fourteen embedded resources decode with the JUCE call the editor uses for
// their kind, to the sizes and formats the editor relies on.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TrueTypeTables.h"

namespace
{
    struct Picture
    {
        const char* name;
        const char* data;
        int size;
        int width, height;
        bool alpha;
    };

    const Picture pictures[] = {
        { "background.png", BinaryData::background_png, BinaryData::background_pngSize, 1024, 578, false },
        { "On_graphic_off.png", BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize, 32, 32, true },
        { "On_graphic_on.png", BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize, 32, 32, true },
        { "followWheel.png", BinaryData::followWheel_png, BinaryData::followWheel_pngSize, 222, 222, true },
        { "Puck.png", BinaryData::Puck_png, BinaryData::Puck_pngSize, 55, 59, true },
        { "LED_green.png", BinaryData::LED_green_png, BinaryData::LED_green_pngSize, 16, 16, true },
    };

    // PNG header: 8-byte signature, then the IHDR chunk's length, type, width and
    // height (4 bytes each), bit depth and colour type.
    constexpr int pngBitDepthOffset = 24;
    constexpr int pngColourTypeOffset = 25;
    constexpr int pngRgb = 2, pngRgba = 6;
} // namespace

TEST (EmbeddedResources, PicturesDecodeToTheirSizeAndFormat)
{
    for (auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        ASSERT_GT (picture.size, pngColourTypeOffset);
        EXPECT_EQ ((juce::uint8) picture.data[pngBitDepthOffset], 8);
        EXPECT_EQ ((juce::uint8) picture.data[pngColourTypeOffset], picture.alpha ? pngRgba : pngRgb);

        const auto image = juce::ImageCache::getFromMemory (picture.data, picture.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        EXPECT_EQ (image.getFormat(), picture.alpha ? juce::Image::ARGB : juce::Image::RGB);
    }
}

TEST (EmbeddedResources, ImageCacheSharesOneDecodedPicture)
{
    // the two follow displays each load the ring; they must share one image
    const auto first = juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
    const auto second = juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (first == second);
    EXPECT_EQ (first.getPixelData(), second.getPixelData());

    const auto other = juce::ImageCache::getFromMemory (BinaryData::Puck_png, BinaryData::Puck_pngSize);
    EXPECT_FALSE (first == other);
}

//==============================================================================
namespace
{
    struct KeyShape
    {
        const char* name;
        const char* data;
        int size;
        const char* viewBox;
        float width, height; // of the filled shape, in the SVG's own units
        float upperFrom, upperTo; // covered part of the width in the top two thirds
    };

    const KeyShape keyShapes[] = {
        { "KeyC.svg", BinaryData::KeyC_svg, BinaryData::KeyC_svgSize, "0 0 10 35", 9.98f, 34.91f, 0.0f, 0.4f },
        { "KeyD.svg", BinaryData::KeyD_svg, BinaryData::KeyD_svgSize, "0 0 10 35", 9.98f, 34.91f, 0.2f, 0.8f },
        { "KeyE.svg", BinaryData::KeyE_svg, BinaryData::KeyE_svgSize, "0 0 10 35", 9.98f, 34.91f, 0.6f, 1.0f },
        { "KeyG.svg", BinaryData::KeyG_svg, BinaryData::KeyG_svgSize, "0 0 10 35", 9.98f, 34.91f, 0.2f, 0.6f },
        { "KeyA.svg", BinaryData::KeyA_svg, BinaryData::KeyA_svgSize, "0 0 10 35", 9.98f, 34.91f, 0.4f, 0.8f },
        { "KeySharp.svg", BinaryData::KeySharp_svg, BinaryData::KeySharp_svgSize, "0 0 6 22", 5.99f, 21.82f, 0.0f, 1.0f },
    };

    // The keyboard display stretches each shape's bounds over a key; these are
    // raster sizes large enough to measure fractions to a fraction of a percent.
    constexpr int rasterWidth = 400, rasterHeight = 1400;
    // Two pixels of the raster: one for the anti-aliased edge, one for rounding.
    constexpr float coverageTolerance = 2.0f / rasterWidth;
    // The fill's edge pixels are blended; interior pixels carry the exact colour.
    constexpr int colourTolerance = 1;

    // Covered span of one raster row as fractions of the width (pixels at least
    // half covered); from > to when the row is empty.
    std::pair<float, float> coveredSpan (const juce::Image& image, float rowFraction)
    {
        const int y = juce::roundToInt (rowFraction * (float) (image.getHeight() - 1));
        int first = image.getWidth(), last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 128)
            {
                first = std::min (first, x);
                last = std::max (last, x);
            }
        return { (float) first / (float) image.getWidth(), (float) (last + 1) / (float) image.getWidth() };
    }

    juce::Image rasterise (juce::Drawable& shape)
    {
        juce::Image image (juce::Image::ARGB, rasterWidth, rasterHeight, true);
        juce::Graphics g (image);
        shape.setTransformToFit ({ 0.0f, 0.0f, (float) rasterWidth, (float) rasterHeight }, juce::RectanglePlacement::stretchToFit);
        shape.draw (g, 1.0f);
        return image;
    }
} // namespace

TEST (EmbeddedResources, KeyShapesParseWithTheirViewBoxes)
{
    constexpr float unitTolerance = 0.001f; // float parsing of two-decimal numbers

    for (auto& key : keyShapes)
    {
        SCOPED_TRACE (key.name);
        auto xml = juce::parseXML (juce::String::createStringFromData (key.data, key.size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), key.viewBox);

        auto shape = juce::Drawable::createFromImageData (key.data, (size_t) key.size);
        ASSERT_NE (shape, nullptr);
        const auto bounds = shape->getDrawableBounds();
        EXPECT_NEAR (bounds.getX(), 0.0f, unitTolerance);
        EXPECT_NEAR (bounds.getY(), 0.0f, unitTolerance);
        EXPECT_NEAR (bounds.getWidth(), key.width, unitTolerance);
        EXPECT_NEAR (bounds.getHeight(), key.height, unitTolerance);
    }
}

TEST (EmbeddedResources, KeyShapesCoverTheirPartsOfTheKey)
{
    // rows well inside the top two thirds and the bottom third
    constexpr float upperRows[] = { 0.05f, 0.35f, 0.62f };
    constexpr float lowerRows[] = { 0.71f, 0.85f, 0.98f };
    const auto orange = juce::Colour (249, 126, 4);

    for (auto& key : keyShapes)
    {
        SCOPED_TRACE (key.name);
        auto shape = juce::Drawable::createFromImageData (key.data, (size_t) key.size);
        ASSERT_NE (shape, nullptr);
        const auto image = rasterise (*shape);

        for (float row : upperRows)
        {
            SCOPED_TRACE ("upper row " + std::to_string (row));
            const auto [from, to] = coveredSpan (image, row);
            EXPECT_NEAR (from, key.upperFrom, coverageTolerance);
            EXPECT_NEAR (to, key.upperTo, coverageTolerance);
        }
        for (float row : lowerRows)
        {
            SCOPED_TRACE ("lower row " + std::to_string (row));
            const auto [from, to] = coveredSpan (image, row);
            EXPECT_NEAR (from, 0.0f, coverageTolerance);
            EXPECT_NEAR (to, 1.0f, coverageTolerance);
        }

        const auto inside = image.getPixelAt (juce::roundToInt ((key.upperFrom + key.upperTo) / 2 * rasterWidth), rasterHeight / 3);
        EXPECT_EQ (inside.getAlpha(), 255);
        EXPECT_NEAR (inside.getRed(), orange.getRed(), colourTolerance);
        EXPECT_NEAR (inside.getGreen(), orange.getGreen(), colourTolerance);
        EXPECT_NEAR (inside.getBlue(), orange.getBlue(), colourTolerance);
    }
}

//==============================================================================
TEST (EmbeddedResources, NotoTypefaceIsMediumVersion2004)
{
    constexpr double revisionTolerance = 0.0005; // 16.16 fixed point holds 2.004 as 2.00399
    constexpr int mediumWeight = 500;

    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPMedium_ttf, (size_t) BinaryData::NotoSansJPMedium_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Noto Sans JP");

    const TrueTypeTables tables (BinaryData::NotoSansJPMedium_ttf, (size_t) BinaryData::NotoSansJPMedium_ttfSize);
    EXPECT_NEAR (tables.fontRevision(), 2.004, revisionTolerance);
    EXPECT_EQ (tables.weightClass(), mediumWeight);

    // the version line is written in it: "VST3 64 bit  v.5.3.1"
    for (auto c : juce::String ("VST3 64 bit  v.5.3.1"))
        EXPECT_NE (tables.glyphFor ((uint32_t) c), 0) << "character " << (char) c;
}

TEST (EmbeddedResources, DisplayFaceHasEveryCharacterTheProgramWrites)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::displayFont_ttf, (size_t) BinaryData::displayFont_ttfSize);
    ASSERT_NE (typeface, nullptr);
    const TrueTypeTables tables (BinaryData::displayFont_ttf, (size_t) BinaryData::displayFont_ttfSize);

    juce::String written ("./*-+ 0123456789");
    for (char c = 'A'; c <= 'Z'; ++c)
        written << juce::String::charToString (c) << juce::String::charToString ((char) (c - 'A' + 'a'));

    const juce::Font font (typeface);
    for (auto c : written)
    {
        SCOPED_TRACE (std::string ("character '") + (char) c + "'");
        EXPECT_NE (tables.glyphFor ((uint32_t) c), 0);
        if (c != ' ')
        {
            juce::Path outline;
            EXPECT_TRUE (typeface->getOutlineForGlyph ((int) c, outline));
            EXPECT_FALSE (outline.isEmpty());
        }
        EXPECT_GT (font.getStringWidthFloat (juce::String::charToString (c)), 0.0f);
    }

    // a character the face does not have reads as missing (hiragana "a"), so the
    // check above can fail; the Noto face has it
    constexpr uint32_t hiraganaA = 0x3042;
    EXPECT_EQ (tables.glyphFor (hiraganaA), 0);
    const TrueTypeTables noto (BinaryData::NotoSansJPMedium_ttf, (size_t) BinaryData::NotoSansJPMedium_ttfSize);
    EXPECT_NE (noto.glyphFor (hiraganaA), 0);
}
