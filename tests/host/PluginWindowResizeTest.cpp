// The plug-in's own window growing through the built files, in a top-level
// window under the test command's X server: the area that the window gains
// shows the face at once, not the black behind the plug-in's window.

#include "host/HostedPluginTest.h"
#include "host/PluginWindow.h"
#include "host/ScreenGrab.h"

#include "processor/ParameterIds.h"
#include "support/XServerSetup.h"

#include <BinaryData.h>

#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    constexpr int openWaitMs = 2000; // a window appears and takes its size
    constexpr int paintLimitMs = 1000; // the gained area shows the face by then
    constexpr int grabIntervalMs = 10;

    // JUCE's X11 windows drop their back buffer after 3 s without a paint; the
    // next paint makes a new one. Idle a little longer than that.
    constexpr int backBufferDropMs = 3500;

    // Fresh windows widened at once; the fault they catch depends on which of
    // two X messages the plug-in reads first, so one opening may miss it.
    constexpr int freshWindows = 12;

    // Away from where the other tests on the same X server put their windows.
    const juce::Point<int> windowTopLeft { 60, 500 };

    // A window below full size scales the backdrop: resampling moves a level by
    // a few steps even where the picture is smooth.
    constexpr int faceTolerance = 24;

    int largestDifference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    }

    // Runs the message loop until the window shows the face at these places (in
    // design pixels, bare background away from every control): the milliseconds
    // that took, or -1 after paintLimitMs.
    int millisecondsUntilFaceShows (PluginWindow& window, const std::vector<juce::Point<int>>& bare)
    {
        // The whole face at the window's scale (its height always shows all 578
        // design rows; a closed timbre side only cuts the width).
        const auto design = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
        const float scale = (float) window.editor->getHeight() / (float) design.getHeight();
        const auto face = design.rescaled (juce::roundToInt ((float) design.getWidth() * scale), window.editor->getHeight(),
                                           juce::Graphics::highResamplingQuality);

        const auto start = juce::Time::getMillisecondCounter();
        for (;;)
        {
            const auto shown = ScreenGrab::grab (window.editor->getScreenBounds());
            int worst = shown.isValid() ? 0 : 255;
            for (auto at : bare)
            {
                const auto p = (at.toFloat() * scale).toInt();
                worst = std::max (worst, largestDifference (shown.getPixelAt (p.x, p.y), face.getPixelAt (p.x, p.y)));
            }

            const auto took = (int) (juce::Time::getMillisecondCounter() - start);
            if (worst <= faceTolerance)
                return took;
            if (took > paintLimitMs)
                return -1;
            HostedPlugin::runMessageLoop (grabIntervalMs);
        }
    }
} // namespace

using PluginWindowResizeTest = HostedPluginTest;

// Opening the timbre side right after the window opens, before its first paint.
TEST_P (PluginWindowResizeTest, FreshWindowWidenedAtOnceShowsTheTimbreHalf)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    const std::vector<juce::Point<int>> timbreHalf { { 700, 8 }, { 1012, 300 }, { 560, 300 }, { 1000, 560 } };

    for (int i = 0; i < freshWindows; ++i)
    {
        SCOPED_TRACE ("window " + std::to_string (i));
        host->setParameter (ParameterIds::toggleSize, 0.0f);
        PluginWindow window (host->plugin(), windowTopLeft);
        ASSERT_NE (window.editor, nullptr);
        ASSERT_GE (window.millisecondsUntilSize (453, 512, openWaitMs), 0);

        host->setParameter (ParameterIds::toggleSize, 1.0f);
        ASSERT_GE (window.millisecondsUntilSize (907, 512, openWaitMs), 0);
        EXPECT_GE (millisecondsUntilFaceShows (window, timbreHalf), 0) << "the timbre half stays black";
    }
}

// A window that has not painted for a while (the timbre side closed: its on
// light does not blink), grown by a restored state.
TEST_P (PluginWindowResizeTest, IdleWindowGrownByARestoredStateShowsTheGainedArea)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    PluginWindow window (host->plugin(), windowTopLeft);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_GE (window.millisecondsUntilSize (453, 512, openWaitMs), 0);
    HostedPlugin::runMessageLoop (backBufferDropMs);

    ASSERT_TRUE (restoreWithHeight (*host, isVst3(), 512, 578));
    ASSERT_GE (window.millisecondsUntilSize (512, 578, openWaitMs), 0);
    const std::vector<juce::Point<int>> gained { { 500, 200 }, { 505, 480 }, { 30, 572 }, { 300, 572 }, { 480, 572 } };
    EXPECT_GE (millisecondsUntilFaceShows (window, gained), 0) << "the gained area stays black";
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginWindowResizeTest,
                          testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), formatLabel);
