// The plug-in's own window through the built files, in a top-level window under
// the test command's X server: its size, the face it shows, a restored state
// resizing it, and opening and closing it while audio runs.

#include "host/HostedPluginTest.h"
#include "host/PluginWindow.h"
#include "host/ScreenGrab.h"

#include "processor/ParameterIds.h"
#include "support/Signals.h"
#include "support/XServerSetup.h"

#include <BinaryData.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    constexpr int openWaitMs = 2000; // a window appears and takes its size
    constexpr int restoreLimitMs = 200; // a restored height reaches an open window
    constexpr int openCloseCycles = 50;

    // Far from where the other tests on the same X server put their windows and
    // the pointer (they run at the same time).
    const juce::Point<int> windowTopLeft { 1000, 540 };
    constexpr int paintAttempts = 30; // 100 ms apart

    // The window scales the backdrop down (907 of 1024): resampling moves a level
    // by a few steps even where the picture is smooth.
    constexpr int faceTolerance = 24;

    int largestDifference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    }
} // namespace

using PluginWindowTest = HostedPluginTest;

TEST_P (PluginWindowTest, OpensHalfWideAndWidensWhenTheTimbreSideOpens)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));

    // The timbre side starts closed.
    PluginWindow window (host->plugin(), windowTopLeft);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_GE (window.millisecondsUntilSize (453, 512, openWaitMs), 0)
        << "window is " << window.editor->getWidth() << " x " << window.editor->getHeight();

    host->setParameter (ParameterIds::toggleSize, 1.0f);
    EXPECT_GE (window.millisecondsUntilSize (907, 512, openWaitMs), 0)
        << "window is " << window.editor->getWidth() << " x " << window.editor->getHeight();
}

TEST_P (PluginWindowTest, OpensAt907By512ShowingTheFace)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    host->setParameter (ParameterIds::toggleSize, 1.0f);

    PluginWindow window (host->plugin(), windowTopLeft);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_GE (window.millisecondsUntilSize (907, 512, openWaitMs), 0)
        << "window is " << window.editor->getWidth() << " x " << window.editor->getHeight();
    const auto face = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize)
                          .rescaled (907, 512, juce::Graphics::highResamplingQuality);

    // Bare panel, away from every control, in design pixels. A busy machine
    // may take a while to paint: look again until then.
    const juce::Point<int> bare[] = { { 6, 6 }, { 300, 8 }, { 700, 8 }, { 1012, 300 }, { 510, 200 }, { 30, 300 }, { 520, 470 } };
    auto worstDifference = [&]
    {
        const auto shown = ScreenGrab::grab (window.editor->getScreenBounds());
        int worst = shown.isValid() ? 0 : 255;
        for (auto at : bare)
        {
            const auto p = (at.toFloat() * (907.0f / 1024.0f)).toInt();
            worst = std::max (worst, largestDifference (shown.getPixelAt (p.x, p.y), face.getPixelAt (p.x, p.y)));
        }
        return worst;
    };

    int worst = 255;
    for (int attempt = 0; attempt < paintAttempts && worst > faceTolerance; ++attempt)
    {
        HostedPlugin::runMessageLoop (100);
        worst = worstDifference();
    }
    EXPECT_LE (worst, faceTolerance);
}

TEST_P (PluginWindowTest, RestoredStateResizesTheOpenWindowWithin200Ms)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));
    host->setParameter (ParameterIds::toggleSize, 1.0f);
    PluginWindow window (host->plugin(), windowTopLeft);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_GE (window.millisecondsUntilSize (907, 512, openWaitMs), 0);
    HostedPlugin::runMessageLoop (300); // the shown window has stored its height

    ASSERT_TRUE (restoreWithHeight (*host, isVst3(), 512, 400));
    const int took = window.millisecondsUntilSize (708, 400, openWaitMs);
    ASSERT_GE (took, 0) << "window is " << window.editor->getWidth() << " x " << window.editor->getHeight();
    EXPECT_LE (took, restoreLimitMs);
}

namespace
{
    // Runs blocks of one noise block, in both channels, through a plug-in until
    // `stop` (or for `count` blocks when count > 0), keeping every output sample.
    std::vector<float> runBlocks (juce::AudioPluginInstance& plugin, const std::atomic<bool>& stop, int count = 0)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto input = signals::noise (blockSize, 3u, 0.3f);
        std::vector<float> output;
        for (int block = 0; count > 0 ? block < count : ! stop.load(); ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data(), blockSize);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
            if (count == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return output;
    }
} // namespace

// Opening the window must not change the sound (the MIDI button's start-up
// handling once restarted the fade-in at every opening in Single mode; through
// the VST3 the window is built off JUCE's message thread, where the button once
// read Multi until its attachment's late update switched it back): the output
// with the window opened and closed 50 times meanwhile equals, bit for bit, the
// output of a second instance that never had a window.
TEST_P (PluginWindowTest, OpensAndCloses50TimesWhileAudioRunsWithoutChangingIt)
{
    ASSERT_TRUE (XServerSetup::hasDisplay()) << XServerSetup::noDisplayMessage;
    ASSERT_TRUE (host->prepare (sampleRate, blockSize));

    std::atomic<bool> stop { false };
    std::vector<float> withWindow;
    std::thread audio ([&]
                       { withWindow = runBlocks (host->plugin(), stop); });

    for (int cycle = 0; cycle < openCloseCycles; ++cycle)
    {
        PluginWindow window (host->plugin(), windowTopLeft + juce::Point<int> (cycle, 0));
        ASSERT_NE (window.editor, nullptr) << "cycle " << cycle;
        HostedPlugin::runMessageLoop (cycle % 5 == 0 ? 80 : 15); // some live through a panel tick
    }

    stop = true;
    audio.join();
    const int blocks = (int) withWindow.size() / (2 * blockSize);
    ASSERT_GT (blocks, openCloseCycles);
    for (float x : withWindow)
        ASSERT_TRUE (std::isfinite (x));

    HostedPlugin reference (GetParam());
    ASSERT_TRUE (reference.isLoaded()) << reference.error();
    ASSERT_TRUE (reference.prepare (sampleRate, blockSize));
    const auto withoutWindow = runBlocks (reference.plugin(), stop, blocks);

    ASSERT_EQ (withWindow.size(), withoutWindow.size());

    size_t firstDifference = withWindow.size();
    for (size_t i = 0; i < withWindow.size() && firstDifference == withWindow.size(); ++i)
        if (withWindow[i] != withoutWindow[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, withWindow.size()) << "outputs differ from sample " << firstDifference
                                                   << " (block " << firstDifference / (2 * blockSize) << " of "
                                                   << blocks << ")";
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginWindowTest,
                          testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), formatLabel);
