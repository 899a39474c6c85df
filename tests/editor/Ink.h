#pragma once

// Pixel helpers for the look-and-feel tests: render a drawing into an image and
// find where something was drawn in it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Ink
{
    // Draws into a cleared (transparent) ARGB image of the given size.
    inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // True where a pixel differs from `ground` by more than a faint fringe in any
    // channel (alpha included).
    inline bool differs (juce::Colour pixel, juce::Colour ground, int tolerance = 24)
    {
        return std::abs (pixel.getAlpha() - ground.getAlpha()) > tolerance || std::abs (pixel.getRed() - ground.getRed()) > tolerance || std::abs (pixel.getGreen() - ground.getGreen()) > tolerance || std::abs (pixel.getBlue() - ground.getBlue()) > tolerance;
    }

    // The smallest rectangle holding every pixel of `area` that differs from
    // `ground`; empty when none does.
    inline juce::Rectangle<int> boundsOfInk (const juce::Image& image,
                                             juce::Colour ground,
                                             juce::Rectangle<int> area,
                                             int tolerance = 24)
    {
        juce::Rectangle<int> bounds;
        bool any = false;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (differs (image.getPixelAt (x, y), ground, tolerance))
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    bounds = any ? bounds.getUnion (pixel) : pixel;
                    any = true;
                }
        return bounds;
    }

    inline juce::Rectangle<int> boundsOfInk (const juce::Image& image, juce::Colour ground, int tolerance = 24)
    {
        return boundsOfInk (image, ground, image.getBounds(), tolerance);
    }

    inline int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground, int tolerance = 24)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (differs (image.getPixelAt (x, y), ground, tolerance))
                    ++count;
        return count;
    }

    // Number of separate horizontal bands of rows that hold ink (text lines).
    inline int inkBands (const juce::Image& image, juce::Colour ground, int tolerance = 24)
    {
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const bool rowInked = countInk (image, { 0, y, image.getWidth(), 1 }, ground, tolerance) > 0;
            if (rowInked && ! inBand)
                ++bands;
            inBand = rowInked;
        }
        return bands;
    }

    // True when the two images hold the same pixels, within `tolerance` per channel.
    inline bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (differs (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                    return false;
        return true;
    }
} // namespace Ink
