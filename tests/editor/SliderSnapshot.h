#pragma once

// Helpers for the slider look tests: a rotary slider drawn headless by a
// look-and-feel, and measurements over the drawn pixels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace SliderSnapshot
{
    // Draws a rotary slider of the given size and value with its look-and-feel
    // (transparent background, `scale` image pixels per slider pixel), then
    // clears the look-and-feel again.
    inline juce::Image draw (juce::Slider& slider, juce::LookAndFeel& lookAndFeel, int width, int height, double value, float scale = 1.0f)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (width, height);
        slider.setLookAndFeel (&lookAndFeel);
        auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, scale);
        slider.setLookAndFeel (nullptr);
        return image;
    }

    // Alpha-weighted centre of the pixels a predicate picks, in pixel coordinates
    // (a pixel's centre at +0.5); weight = the pixel's alpha. Zero weight: NaN.
    struct Centroid
    {
        juce::Point<double> centre;
        double weight = 0.0;
        double axisAngle = 0.0; // principal axis, radians clockwise from vertical, 0..pi
    };

    inline Centroid centroid (const juce::Image& image, const std::function<bool (juce::Colour)>& picks)
    {
        double sum = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);
                if (! picks (colour))
                    continue;
                const double w = colour.getFloatAlpha();
                const double px = x + 0.5, py = y + 0.5;
                sum += w;
                sx += w * px;
                sy += w * py;
                sxx += w * px * px;
                syy += w * py * py;
                sxy += w * px * py;
            }

        Centroid c;
        c.weight = sum;
        if (sum <= 0.0)
        {
            c.centre = { std::nan (""), std::nan ("") };
            return c;
        }
        const double mx = sx / sum, my = sy / sum;
        const double cxx = sxx / sum - mx * mx, cyy = syy / sum - my * my, cxy = sxy / sum - mx * my;
        c.centre = { mx, my };

        // Direction of largest spread (screen y down): angle from +x, then turned
        // into "clockwise from straight up", folded into 0..pi.
        const double fromX = 0.5 * std::atan2 (2.0 * cxy, cxx - cyy);
        double fromUp = fromX + juce::MathConstants<double>::halfPi;
        fromUp = std::fmod (fromUp, juce::MathConstants<double>::pi);
        if (fromUp < 0.0)
            fromUp += juce::MathConstants<double>::pi;
        c.axisAngle = fromUp;
        return c;
    }

    // Difference of two angles folded into -pi/2..pi/2 (directions of axes, not rays).
    inline double axisDifference (double a, double b)
    {
        const double pi = juce::MathConstants<double>::pi;
        double d = std::fmod (a - b, pi);
        if (d > pi / 2.0)
            d -= pi;
        if (d < -pi / 2.0)
            d += pi;
        return d;
    }

    inline bool anyInk (juce::Colour c) { return c.getAlpha() > 0; }

    // Number of pixels with any ink.
    inline int inkedPixels (const juce::Image& image)
    {
        int count = 0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() > 0)
                    ++count;
        return count;
    }
} // namespace SliderSnapshot
