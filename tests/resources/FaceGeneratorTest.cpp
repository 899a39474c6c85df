// The committed pictures are what the face generator draws: the built command
// redraws them into a temporary folder and each must match the embedded picture
// pixel for pixel, so art and generator never drift apart.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The same program on the same libraries redraws identical pixels; one level
    // leaves room for another compiler's rounding in the shading maths.
    constexpr int redrawTolerance = 1;
    constexpr int commandTimeoutMs = 60000;

    struct Picture
    {
        const char* file;
        const char* data;
        int size;
    };

    const Picture pictures[] = {
        { "background.png", BinaryData::background_png, BinaryData::background_pngSize },
        { "On_graphic_off.png", BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize },
        { "On_graphic_on.png", BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize },
        { "followWheel.png", BinaryData::followWheel_png, BinaryData::followWheel_pngSize },
        { "Puck.png", BinaryData::Puck_png, BinaryData::Puck_pngSize },
        { "LED_green.png", BinaryData::LED_green_png, BinaryData::LED_green_pngSize },
    };

    // Largest difference of any channel (alpha included) over the two images.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest,
                                      std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()),
                                      std::abs (p.getAlpha() - q.getAlpha()) });
            }
        return largest;
    }

    int runGenerator (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        juce::StringArray command { TARVENDALE_FACE_COMMAND };
        command.addArray (arguments);
        if (! process.start (command, 0) || ! process.waitForProcessToFinish (commandTimeoutMs))
            return -1;
        return (int) process.getExitCode();
    }
} // namespace

TEST (FaceGenerator, RedrawsTheCommittedPictures)
{
    juce::TemporaryFile folder;
    const auto out = folder.getFile();
    const auto preview = out.getChildFile ("preview").getChildFile ("face.png");
    ASSERT_EQ (runGenerator ({ out.getFullPathName(), "--preview", preview.getFullPathName() }), 0);

    for (auto& picture : pictures)
    {
        SCOPED_TRACE (picture.file);
        const auto redrawn = juce::PNGImageFormat::loadFrom (out.getChildFile (picture.file));
        const auto committed = juce::PNGImageFormat::loadFrom (picture.data, (size_t) picture.size);
        ASSERT_TRUE (redrawn.isValid());
        ASSERT_EQ (redrawn.getBounds(), committed.getBounds());
        EXPECT_EQ (redrawn.getFormat(), committed.getFormat());
        EXPECT_LE (largestDifference (redrawn, committed), redrawTolerance);
    }

    // the preview is the face with the controls' pictures laid over it
    const auto face = juce::PNGImageFormat::loadFrom (preview);
    ASSERT_TRUE (face.isValid());
    EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (1024, 578));
    out.deleteRecursively();
}

TEST (FaceGenerator, RefusesWrongArguments)
{
    EXPECT_EQ (runGenerator ({}), 2);
    EXPECT_EQ (runGenerator ({ "somewhere", "--unknown", "x" }), 2);
}
