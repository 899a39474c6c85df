#include "editor/EmbeddedTypefaces.h"

#include <gtest/gtest.h>

namespace
{
    // Counts pixels that differ from the background by more than a faint fringe.
    int inkedPixels (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                    ++count;
        return count;
    }

    juce::Image drawText (const juce::Font& font)
    {
        juce::Image image (juce::Image::RGB, 120, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("Range 12", image.getBounds(), juce::Justification::centred);
        return image;
    }
} // namespace

// A machine without fonts draws default-named text blank; with the embedded face
// shared, the default sans-serif font and the explicit faces all draw ink.
TEST (EmbeddedTypefaces, DefaultAndExplicitFacesDrawText)
{
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
    ASSERT_NE (typefaces->noto, nullptr);
    ASSERT_NE (typefaces->display, nullptr);
    EXPECT_EQ (typefaces->noto->getName(), "Noto Sans JP");

    EXPECT_GT (inkedPixels (drawText (juce::Font (16.0f))), 40);
    EXPECT_GT (inkedPixels (drawText (juce::Font (typefaces->noto).withHeight (16.0f))), 40);
    EXPECT_GT (inkedPixels (drawText (juce::Font (typefaces->display).withHeight (16.0f))), 40);

    // The default face is the embedded one: same glyph widths.
    EXPECT_FLOAT_EQ (juce::Font (16.0f).getStringWidthFloat ("Range 12"),
                     juce::Font (typefaces->noto).withHeight (16.0f).getStringWidthFloat ("Range 12"));
}
