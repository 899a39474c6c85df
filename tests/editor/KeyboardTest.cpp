#include "editor/Keyboard.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{
    // The keyboard's design size: four octaves of 12-pixel white keys.
    constexpr int width = 336, height = 36;

    // Geometry of the painted keyboard at design size, from the face's layout:
    // white keys on a 12-pixel pitch, each highlight 10.5 wide and the full height;
    // black keys 6 wide and 21.8 high, their left edges 6, 22, 42, 56 and 70
    // pixels into each 84-pixel octave.
    constexpr float whitePitch = 12.0f, whiteWidth = 10.5f;
    constexpr float blackWidth = 6.0f, blackHeight = 21.818182f;
    constexpr float octaveWidth = 84.0f;
    constexpr std::array<float, 5> blackLeft { 6.0f, 22.0f, 42.0f, 56.0f, 70.0f };
    constexpr std::array<bool, 12> isBlackKey { false, true, false, true, false, false, true, false, true, false, true, false };

    // Upper part of each white highlight, as shares of its width, C to B: the key
    // between its black neighbours.
    struct Span
    {
        float left, right;
    };
    constexpr std::array<Span, 7> whiteUpperPart { { { 0.0f, 0.4f }, { 0.2f, 0.8f }, { 0.6f, 1.0f }, { 0.0f, 0.4f }, { 0.2f, 0.6f }, { 0.4f, 0.8f }, { 0.6f, 1.0f } } };

    // Where the highlight of key p (MIDI note 36 + p) lies.
    juce::Rectangle<float> keyArea (int p)
    {
        const int octave = p / 12, inOctave = p % 12;
        if (isBlackKey[(size_t) inOctave])
        {
            int blackIndex = 0;
            for (int i = 0; i < inOctave; ++i)
                blackIndex += isBlackKey[(size_t) i] ? 1 : 0;
            return { (float) octave * octaveWidth + blackLeft[(size_t) blackIndex], 0.0f, blackWidth, blackHeight };
        }
        int whiteIndex = 0;
        for (int i = 0; i < p; ++i)
            whiteIndex += isBlackKey[(size_t) (i % 12)] ? 0 : 1;
        return { (float) whiteIndex * whitePitch, 0.0f, whiteWidth, (float) height };
    }

    int whiteIndexInOctave (int inOctave)
    {
        int index = 0;
        for (int i = 0; i < inOctave; ++i)
            index += isBlackKey[(size_t) i] ? 0 : 1;
        return index;
    }

    // A pixel counts as highlighted when mostly covered; edges are anti-aliased.
    constexpr int coveredAlpha = 160;

    // Bounds of the covered pixels, if any.
    std::optional<juce::Rectangle<int>> coveredBounds (const juce::Image& image)
    {
        std::optional<juce::Rectangle<int>> bounds;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= coveredAlpha)
                    bounds = bounds ? bounds->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
        return bounds;
    }

    struct KeyboardFixture
    {
        KeyboardFixture()
        {
            keyboard.audioProcessor = &processor;
            keyboard.setSize (width, height);
        }

        void hold (std::initializer_list<int> notes)
        {
            for (auto& key : processor.keyDown)
                key = false;
            for (int note : notes)
                processor.keyDown[(size_t) (note - 36)] = true;
        }

        juce::Image draw() { return keyboard.createComponentSnapshot (keyboard.getLocalBounds(), true, 1.0f); }

        TarvendaleAudioProcessor processor;
        Keyboard keyboard;
    };
} // namespace

// Every key of the four octaves, held alone, lights its own painted key and
// nothing else, in its own shape; note 84 has a flag but no painted key.
TEST (Keyboard, EachHeldKeyLightsItsPaintedKeyInItsShape)
{
    KeyboardFixture f;
    for (int p = 0; p < 48; ++p)
    {
        SCOPED_TRACE ("MIDI note " + juce::String (36 + p));
        f.hold ({ 36 + p });
        const auto image = f.draw();
        const auto area = keyArea (p);

        const auto bounds = coveredBounds (image);
        ASSERT_TRUE (bounds.has_value());
        EXPECT_NEAR (bounds->getX(), area.getX(), 1.0f);
        EXPECT_NEAR (bounds->getRight(), area.getRight(), 1.0f);
        EXPECT_EQ (bounds->getY(), 0);
        EXPECT_NEAR (bounds->getBottom(), area.getBottom(), 1.0f);

        const auto middle = image.getPixelAt ((int) area.getCentreX(), (int) (area.getBottom() - 3.0f));
        EXPECT_EQ (middle.getARGB(), juce::Colour (249, 126, 4).getARGB()) << "orange, opaque";

        if (! isBlackKey[(size_t) (p % 12)])
        {
            // the upper part, sampled in the middle of each fifth of the key
            const auto span = whiteUpperPart[(size_t) whiteIndexInOctave (p % 12)];
            for (float share : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
            {
                const bool inside = share > span.left && share < span.right;
                const auto alpha = image.getPixelAt ((int) (area.getX() + share * area.getWidth()), 5).getAlpha();
                if (inside)
                    EXPECT_EQ (alpha, 255) << "at " << share << " of the width";
                else
                    EXPECT_EQ (alpha, 0) << "at " << share << " of the width";
            }
        }
    }

    f.hold ({ 84 });
    EXPECT_FALSE (coveredBounds (f.draw()).has_value());
}

// The display's corner keys: first C, last B, the first octave's C#
// and A#, and several keys at once.
TEST (Keyboard, HeldKeysTogetherLightTheirKeysOnly)
{
    KeyboardFixture f;
    f.hold ({ 36, 83, 37, 46 });
    const auto image = f.draw();

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const juce::Point<float> centre { (float) x + 0.5f, (float) y + 0.5f };
            bool inAny = false;
            for (int p : { 0, 47, 1, 10 })
                inAny = inAny || keyArea (p).expanded (1.0f).contains (centre);
            if (! inAny)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "at " << x << ", " << y;
            }
        }

    EXPECT_EQ (image.getPixelAt (2, 30).getAlpha(), 255); // C
    EXPECT_EQ (image.getPixelAt (27 * width / 28 + 5, 30).getAlpha(), 255); // B at x = 27w/28
    EXPECT_EQ (image.getPixelAt (width / 56 + 3, 10).getAlpha(), 255); // C# at x = w/56
    EXPECT_EQ (image.getPixelAt (35 * width / 168 + 3, 10).getAlpha(), 255); // A# at x = 35w/168
}

TEST (Keyboard, DrawsNothingWithoutHeldKeysOrProcessor)
{
    KeyboardFixture f;
    f.hold ({});
    EXPECT_FALSE (coveredBounds (f.draw()).has_value());

    f.hold ({ 36, 37, 60 });
    f.keyboard.audioProcessor = nullptr;
    EXPECT_FALSE (coveredBounds (f.draw()).has_value());
}

// Black keys are drawn after the white ones, so a black key lies over its white
// neighbour. The real shapes do not overlap, so two plain bars of their own
// colours stand in for the C and black-key shapes.
TEST (Keyboard, BlackKeysLieOverTheirWhiteNeighbours)
{
    KeyboardFixture f;
    auto bar = [] (juce::Colour colour)
    {
        auto shape = std::make_unique<juce::DrawableRectangle>();
        shape->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
        shape->setFill (colour);
        return shape;
    };
    const auto white = bar (juce::Colours::blue), black = bar (juce::Colours::red);
    const auto realShapes = f.keyboard.keyShapes;
    f.keyboard.keyShapes[0] = white.get();
    f.keyboard.keyShapes[5] = black.get();

    f.hold ({ 36, 37 }); // C and C#: C# covers C from x 6 to 10.5
    const auto image = f.draw();
    f.keyboard.keyShapes = realShapes;

    EXPECT_EQ (image.getPixelAt (8, 5).getARGB(), juce::Colours::red.getARGB()) << "black over white";
    EXPECT_EQ (image.getPixelAt (3, 5).getARGB(), juce::Colours::blue.getARGB());
    EXPECT_EQ (image.getPixelAt (8, 30).getARGB(), juce::Colours::blue.getARGB()) << "below the black key";
}
