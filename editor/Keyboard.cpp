#include "editor/Keyboard.h"

#include "processor/TarvendaleAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    // Tables by position within the octave. White keys C D E F G A B: the shape of
    // each (C and F share one, so do E and B) and the semitones to the next white key.
    constexpr std::array<int, 7> whiteKeyShape { 0, 1, 2, 0, 3, 4, 2 };
    constexpr std::array<int, 7> whiteKeyStep { 2, 2, 1, 2, 2, 2, 1 };

    // Black keys C# D# F# G# A#: semitones to the next black key, and the distance
    // to its left edge in units of width / 168 (a white pitch is 6 units).
    constexpr std::array<int, 5> blackKeyStep { 2, 3, 2, 2, 3 };
    constexpr std::array<int, 5> blackKeyAdvance { 8, 10, 7, 7, 10 };

    constexpr int blackShape = 5;

    // Sizes as shares of the display's width and height: white keys on a pitch of
    // width / 28 (seven per octave, four octaves), each shape a little narrower so
    // the painted gap between keys stays visible; black keys hang from the top edge.
    constexpr float whitePitchShare = 1.0f / 28.0f;
    constexpr float whiteWidthShare = 1.0f / 32.0f;
    constexpr float blackWidthShare = 1.0f / 56.0f;
    constexpr float blackUnitShare = 1.0f / 168.0f;
    constexpr float blackHeightShare = 0.6060606f;

    bool isHeld (const TarvendaleAudioProcessor& processor, int key)
    {
        return processor.keyDown[(size_t) key].load();
    }

    std::unique_ptr<juce::Drawable> parseShape (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
} // namespace

//==============================================================================
// Set-up (may allocate)

Keyboard::Keyboard()
    : ownedShapes { parseShape (BinaryData::KeyC_svg, BinaryData::KeyC_svgSize),
                    parseShape (BinaryData::KeyD_svg, BinaryData::KeyD_svgSize),
                    parseShape (BinaryData::KeyE_svg, BinaryData::KeyE_svgSize),
                    parseShape (BinaryData::KeyG_svg, BinaryData::KeyG_svgSize),
                    parseShape (BinaryData::KeyA_svg, BinaryData::KeyA_svgSize),
                    parseShape (BinaryData::KeySharp_svg, BinaryData::KeySharp_svgSize) }
{
    for (auto& shape : ownedShapes)
        keyShapes.push_back (shape.get());
}

Keyboard::~Keyboard()
{
    keyShapes.clear();
}

//==============================================================================
// Message thread

void Keyboard::paint (juce::Graphics& g)
{
    if (audioProcessor == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const float x0 = bounds.getX(), y0 = bounds.getY();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    // White keys first, so a black key lies over its white neighbours.
    float offset = 0.0f;
    for (int key = 0, k = 0; key < numShownKeys; key += whiteKeyStep[(size_t) k], k = (k + 1) % 7)
    {
        if (isHeld (*audioProcessor, key))
            drawKey (g, whiteKeyShape[(size_t) k], { x0 + offset, y0, w * whiteWidthShare, h });
        offset += w * whitePitchShare;
    }

    offset = w * blackWidthShare;
    for (int key = 1, j = 0; key < numShownKeys; key += blackKeyStep[(size_t) j], j = (j + 1) % 5)
    {
        if (isHeld (*audioProcessor, key))
            drawKey (g, blackShape, { x0 + offset, y0, w * blackWidthShare, blackHeightShare * h });
        offset += (float) blackKeyAdvance[(size_t) j] * (w * blackUnitShare);
    }
}

void Keyboard::drawKey (juce::Graphics& g, int shape, juce::Rectangle<float> area) const
{
    // A shape that failed to parse, or an emptied list, draws nothing.
    if ((size_t) shape >= keyShapes.size() || keyShapes[(size_t) shape] == nullptr)
        return;

    auto& drawable = *keyShapes[(size_t) shape];
    drawable.setTransformToFit (area, juce::RectanglePlacement::stretchToFit);
    drawable.draw (g, 1.0f);
}
