/*
 * Copies what the X server shows in a screen rectangle into a JUCE RGB image, reading pixel by
 * pixel from an XImage of the root window; an empty area or no X server gives a null image.
 */
#include "host/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ScreenGrab
{
    juce::Image grab (juce::Rectangle<int> area)
    {
        // Opened on the first call and kept for the process's life, so a failed open makes every
        // later call return a null image too.
        static Display* display = XOpenDisplay (nullptr);
        if (display == nullptr || area.isEmpty())
            return {};

        // Waits until the server has handled every request sent on this connection before the root
        // window is read.
        XSync (display, False);
        auto* xImage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        if (xImage == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (xImage, x, y);
                // Each channel is masked out of the pixel value and shifted down, red by 16 bits
                // and green by 8.
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & xImage->red_mask) >> 16), (juce::uint8) ((pixel & xImage->green_mask) >> 8), (juce::uint8) (pixel & xImage->blue_mask)));
            }

        XDestroyImage (xImage);
        return image;
    }
} // namespace ScreenGrab
