#include "ControlPainter.h"

#include <cmath>

#include "FaceLayout.h"
#include "Shading.h"

namespace face
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;

        struct RingKey
        {
            float degrees;
            juce::Colour colour;
        };

        // The follow ring's colour by angle from its top, the same on both sides:
        // white at the marker, falling through grey-blue to dark navy at the bottom.
        const RingKey followRingKeys[] = { { 0.0f, { 255, 255, 255 } },
                                           { 10.0f, { 200, 205, 214 } },
                                           { 45.0f, { 51, 57, 71 } },
                                           { 90.0f, { 19, 26, 43 } },
                                           { 180.0f, { 5, 13, 31 } } };
    } // namespace

    ControlPainter::ControlPainter (const FaceFonts& fontsToUse)
        : fonts (fontsToUse)
    {
    }

    //==============================================================================
    juce::Colour ControlPainter::followRingColour (float degreesFromTop)
    {
        for (size_t i = 1; i < std::size (followRingKeys); ++i)
        {
            const auto& from = followRingKeys[i - 1];
            const auto& to = followRingKeys[i];
            if (degreesFromTop <= to.degrees)
                return from.colour.interpolatedWith (to.colour, smoothStep (from.degrees, to.degrees, degreesFromTop));
        }
        return followRingKeys[std::size (followRingKeys) - 1].colour;
    }

    juce::Image ControlPainter::followRing() const
    {
        juce::Image image (juce::Image::ARGB, followSize, followSize, true);
        const juce::Point<float> centre { followSize / 2.0f, followSize / 2.0f };

        // rounded across its width: full colour along the middle, a little darker at the edges
        shadeRound (image, centre, followInnerRadius, followOuterRadius, [] (float r, float a)
                    {
                        constexpr float edgeShade = 0.2f;
                        const float u = (r - followInnerRadius) / (followOuterRadius - followInnerRadius);
                        const float rounding = 1.0f - edgeShade * (1.0f - std::sin (pi * u));
                        return shade (followRingColour (std::abs (a) * 180.0f / pi), rounding); });

        // the marker dot at the top, ringed by a faint shadow so it stands out of the white
        const float middleRadius = (followInnerRadius + followOuterRadius) / 2.0f;
        const juce::Point<float> dot { centre.x, centre.y - middleRadius };
        constexpr float dotShadowWidth = 1.2f, dotShadowOpacity = 0.35f;
        shadeRound (image, dot, 0.0f, followDotDiameter / 2.0f + dotShadowWidth, [] (float, float)
                    { return juce::Colour (0, 0, 20).withAlpha (dotShadowOpacity); });
        shadeRound (image, dot, 0.0f, followDotDiameter / 2.0f, [] (float, float)
                    { return juce::Colours::white; });
        return image;
    }

    //==============================================================================
    juce::Image ControlPainter::puck() const
    {
        juce::Image image (juce::Image::ARGB, puckWidth, puckHeight, true);
        juce::Graphics g (image);

        // pointed and rounded at the top, widest (48) about two thirds down, round below
        constexpr float cx = puckWidth / 2.0f, top = 1.5f, widest = 39.0f, bottom = 56.5f, halfWidth = 24.0f;
        juce::Path body;
        body.startNewSubPath (cx, top);
        body.cubicTo (cx + 5.5f, top, cx + halfWidth, widest - 15.0f, cx + halfWidth, widest);
        body.cubicTo (cx + halfWidth, widest + 11.0f, cx + 13.5f, bottom, cx, bottom);
        body.cubicTo (cx - 13.5f, bottom, cx - halfWidth, widest + 11.0f, cx - halfWidth, widest);
        body.cubicTo (cx - halfWidth, widest - 15.0f, cx - 5.5f, top, cx, top);
        body.closeSubPath();

        dropShadow (g, body, 0.5f, 2, { 0, 1 });

        // light grey, brighter down the middle
        juce::ColourGradient metal (juce::Colour (128, 132, 140), cx - halfWidth, 0.0f, juce::Colour (128, 132, 140), cx + halfWidth, 0.0f, false);
        metal.addColour (0.25, juce::Colour (196, 200, 206));
        metal.addColour (0.5, juce::Colour (246, 247, 249));
        metal.addColour (0.75, juce::Colour (196, 200, 206));
        g.setGradientFill (metal);
        g.fillPath (body);

        // soft dark edge
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (body);
            g.setColour (juce::Colour (40, 44, 52).withAlpha (0.55f));
            g.strokePath (body, juce::PathStrokeType (3.0f));
            g.setColour (juce::Colour (40, 44, 52).withAlpha (0.3f));
            g.strokePath (body, juce::PathStrokeType (6.0f));
        }

        // the orange slot down the middle, darker at its top end, sunk into the puck
        constexpr float slotWidth = 6.0f, slotTop = 6.0f, slotBottom = 46.0f;
        const juce::Rectangle<float> slot (cx - slotWidth / 2.0f, slotTop, slotWidth, slotBottom - slotTop);
        juce::ColourGradient orange (shade (puckSlot, 0.55f), 0.0f, slotTop, puckSlot, 0.0f, slotTop + 14.0f, false);
        g.setGradientFill (orange);
        g.fillRoundedRectangle (slot, slotWidth / 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (slot.withWidth (1.0f).reduced (0.0f, 2.0f));
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (slot.withLeft (slot.getRight() - 1.0f).reduced (0.0f, 2.0f));
        return image;
    }

    //==============================================================================
    juce::Image ControlPainter::activityLight() const
    {
        juce::Image image (juce::Image::ARGB, ledSize, ledSize, true);
        const juce::Point<float> centre { ledSize / 2.0f, ledSize / 2.0f };
        const float radius = ledSize / 2.0f;

        shadeRound (image, centre, 0.0f, radius, [radius] (float r, float)
                    {
                        constexpr float falloff = 1.3f; // keeps the bright middle a little wider
                        return ledCentre.interpolatedWith (ledRim, std::pow (r / radius, falloff)); });

        // a small glint up and to the left, as on a domed lens
        const juce::Point<float> glint { centre.x - 2.5f, centre.y - 3.0f };
        shadeRound (image, glint, 0.0f, 2.2f, [] (float r, float)
                    { return juce::Colours::white.withAlpha (0.45f * (1.0f - r / 2.2f)); });
        return image;
    }

    //==============================================================================
    juce::Path ControlPainter::onLettering() const
    {
        constexpr float layoutHeight = 40.0f; // any size: the outline is fitted to the box below
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (fonts.caption).withHeight (layoutHeight), "On", 0.0f, 0.0f);
        juce::Path text;
        glyphs.createPath (text);

        // turned to read upwards, like the "Timbre" caption, then fitted into its box
        text.applyTransform (juce::AffineTransform::rotation (-pi / 2.0f));
        text.applyTransform (text.getTransformToScaleToFit (onLightTextBox, true, juce::Justification::centred));
        return text;
    }

    juce::Image ControlPainter::onLight (bool lit) const
    {
        juce::Image image (juce::Image::ARGB, onLightSize, onLightSize, true);
        juce::Graphics g (image);
        g.setColour (lit ? onLightOn : onLightOff);
        g.fillPath (onLettering());
        return image;
    }
} // namespace face
