/*
 * Implements the shared shading helpers. Lighting turns a radial tilt and an angle into a diffuse
 * brightness factor and a specular term, from a fixed light and half-way vector, and shade applies
 * such factors to a colour. shadeRound visits every pixel of an annulus's bounding square, asks
 * the shader for a colour and blends it over what is already there, weighted by coverage.
 * Successive calls therefore stack, with later parts painted over earlier ones. makeGrain yields
 * seeded smoothed noise, and dropShadow, innerShadow and drawCaption wrap juce::Graphics calls.
 */
#include "Shading.h"

#include <algorithm>
#include <cmath>

namespace face
{
    namespace
    {
        // Light direction (x right, y down, z towards the viewer): from above, in
        // front, normalised (0.6^2 + 0.8^2 = 1).
        constexpr float lightY = -0.6f;
        constexpr float lightZ = 0.8f;
        // A flat surface gets ambient + diffuseGain * lightZ = 1: its base colour.
        constexpr float ambient = 0.45f;
        // 0.55 / 0.8 = 0.6875, so a flat surface gets 0.45 + 0.6875 * 0.8 = 1.
        constexpr float diffuseGain = (1.0f - ambient) / lightZ;
        // Half-way vector between the light and the viewer, normalised:
        // (0, -0.6, 1.8) / |(0, -0.6, 1.8)|.
        constexpr float halfY = -0.31622777f;
        constexpr float halfZ = 0.94868330f;

        // Edge pixels take 16 samples, so their coverage moves in steps of 1/16.
        constexpr int subSamples = 4; // per axis, for the anti-aliased edges of round parts

        // Radial unit vector at an angle clockwise from straight up: (sin a, -cos a).
        float facingLight (float angle, float slope, float towardsY, float towardsZ)
        {
            // This is the z part of a unit normal tilted by slope. The clamp keeps |slope| > 1 at
            // a normal lying in the face instead of giving NaN.
            const float flat = std::sqrt (std::max (0.0f, 1.0f - slope * slope));
            // Dot product of the normal (slope·sin a, -slope·cos a, flat) with (0, towardsY,
            // towardsZ). For example, a = 0 and slope 0.5 against the light give 0.3 + 0.866 * 0.8
            // ≈ 0.99, so diffuse ≈ 1.13.
            return slope * -std::cos (angle) * towardsY + flat * towardsZ;
        }

        float coverage (float px, float py, juce::Point<float> centre, float inner, float outer)
        {
            int inside = 0;
            for (int sy = 0; sy < subSamples; ++sy)
                for (int sx = 0; sx < subSamples; ++sx)
                {
                    const float dx = px + ((float) sx + 0.5f) / subSamples - centre.x;
                    const float dy = py + ((float) sy + 0.5f) / subSamples - centre.y;
                    const float d = std::sqrt (dx * dx + dy * dy);
                    // The inner radius is inclusive and the outer exclusive, matching the hard
                    // test in shadeRound.
                    inside += (d >= inner && d < outer) ? 1 : 0;
                }
            return (float) inside / (float) (subSamples * subSamples);
        }
    } // namespace

    float Lighting::diffuse (float angle, float slope)
    {
        return ambient + diffuseGain * std::max (0.0f, facingLight (angle, slope, lightY, lightZ));
    }

    float Lighting::specular (float angle, float slope, float exponent)
    {
        // measured from the flat surface's alignment, so flat areas get none
        const float alignment = facingLight (angle, slope, halfY, halfZ);
        // Rescales so that a flat surface (alignment halfZ) gives 0 and a perfect alignment gives
        // 1. Anything facing less than flat is cut to 0.
        const float lift = (alignment - halfZ) / (1.0f - halfZ);
        return lift > 0.0f ? std::pow (lift, exponent) : 0.0f;
    }

    juce::Colour shade (juce::Colour base, float brightness, float highlight)
    {
        auto channel = [&] (juce::uint8 c)
        {
            // The highlight is in 255ths, so 0.1 adds about 26 to each channel, and alpha is kept.
            // For example, shade (223, 0.55) gives 122.65, which rounds to 123.
            const float v = (float) c * brightness + 255.0f * highlight;
            return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
        };
        return juce::Colour (channel (base.getRed()), channel (base.getGreen()), channel (base.getBlue()), base.getAlpha());
    }

    float smoothStep (float edge0, float edge1, float x)
    {
        // Cubic easing of the clamped fraction. For example, edges 10 and 45 at x = 27.5 give t =
        // 0.5 and a result of 0.5.
        const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    void shadeRound (juce::Image& image, juce::Point<float> centre, float innerRadius, float outerRadius, const RoundShader& shader)
    {
        // Rounded out to whole pixels and clipped to the image, so parts lying off the image are
        // skipped.
        const auto area = juce::Rectangle<float> (centre.x - outerRadius, centre.y - outerRadius, 2 * outerRadius, 2 * outerRadius)
                              .getSmallestIntegerContainer()
                              .getIntersection (image.getBounds());
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Measured from pixel centres.
                const float dx = (float) x + 0.5f - centre.x;
                const float dy = (float) y + 0.5f - centre.y;
                const float d = std::sqrt (dx * dx + dy * dy);

                // only pixels near an edge need the supersampled coverage
                constexpr float edgeReach = 0.75f;
                float cover = (d >= innerRadius && d < outerRadius) ? 1.0f : 0.0f;
                // 0.75 exceeds half a pixel's diagonal (about 0.71), so a pixel farther than this
                // from both edges lies wholly on one side and the hard test is exact.
                if (std::abs (d - outerRadius) < edgeReach || (innerRadius > 0.0f && std::abs (d - innerRadius) < edgeReach))
                    cover = coverage ((float) x, (float) y, centre, innerRadius, outerRadius);
                if (cover <= 0.0f)
                    continue;

                // Gives 0 straight up, π/2 to the right and ±π at the bottom. For example, a pixel
                // directly right of the centre has dx > 0 and dy = 0, giving π/2.
                const float angle = std::atan2 (dx, -dy);
                // The radius is clamped so that partly covered edge pixels never hand the shader a
                // radius outside the band.
                const auto colour = shader (juce::jlimit (innerRadius, outerRadius, d), angle);
                const auto below = pixels.getPixelColour (x, y);
                // Coverage scales the shader's own alpha before compositing over the existing
                // pixel.
                pixels.setPixelColour (x, y, below.overlaidWith (colour.withMultipliedAlpha (cover)));
            }
    }

    std::vector<float> makeGrain (int seed, int count, int smoothing)
    {
        // The same seed gives the same sequence on every run.
        juce::Random random (seed);
        std::vector<float> raw ((size_t) count);
        for (auto& v : raw)
            v = random.nextFloat() * 2.0f - 1.0f;

        std::vector<float> smooth ((size_t) count);
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int k = -smoothing; k <= smoothing; ++k)
                sum += raw[(size_t) juce::jlimit (0, count - 1, i + k)];
            smooth[(size_t) i] = sum / (float) (2 * smoothing + 1);
            peak = std::max (peak, std::abs (smooth[(size_t) i]));
        }
        for (auto& v : smooth)
            v /= std::max (peak, 1.0e-6f);
        return smooth;
    }

    void dropShadow (juce::Graphics& g, const juce::Path& shape, float opacity, int blurRadius, juce::Point<int> offset)
    {
        juce::DropShadow (juce::Colours::black.withAlpha (opacity), blurRadius, offset).drawForPath (g, shape);
    }

    void innerShadow (juce::Graphics& g, const juce::Path& shape, float opacity, int blurRadius, juce::Point<int> offset)
    {
        // the shadow of everything outside the shape, seen only inside it
        juce::Path outside;
        // The rectangle reaches four blur radii past the shape, so its blurred outer edge stays
        // far from the shape.
        outside.addRectangle (shape.getBounds().expanded ((float) (blurRadius * 4)));
        outside.addPath (shape);
        // Even-odd filling turns the shape into a hole in the rectangle.
        outside.setUsingNonZeroWinding (false);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        dropShadow (g, outside, opacity, blurRadius, offset);
    }

    void drawCaption (juce::Graphics& g, const juce::Typeface::Ptr& typeface, float fontHeight, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
    {
        constexpr float shadowOpacity = 0.45f;
        g.setFont (juce::Font (typeface).withHeight (fontHeight));
        g.setColour (juce::Colours::black.withAlpha (shadowOpacity));
        // The dark copy is drawn first, one pixel lower, and the coloured text is drawn over it.
        g.drawText (text, box.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred, false);
    }
} // namespace face
