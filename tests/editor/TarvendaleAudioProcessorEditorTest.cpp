// The plug-in window's sizing: first size from the saved height and the timbre
// side, the panel's scale, toggling the timbre side, host resizes, and the
// saved height coming back through a restored state.

#include <gtest/gtest.h>

#include "processor/ProcessorHarness.h"
#include "support/WithEditor.h"

namespace
{
    struct SizeCase
    {
        bool timbreOpen;
        int savedHeight;
        int width, height; // window
        int panelWidth; // design pixels
        float scale; // panel transform
    };

    // The window's width matches the height times the panel's design width over 578, rounded down:
    // a saved 400 gives 400 × 1024 / 578 = 708.6, so 708 when the timbre side is open and 354 when
    // it is closed. A saved height of 0 falls back to 512. The scale is the window width over the
    // panel width, so at 578 it is exactly 1.
    const SizeCase sizes[] = {
        { true, 0, 907, 512, 1024, 907.0f / 1024.0f },
        { false, 0, 453, 512, 512, 453.0f * 2.0f / 1024.0f },
        { true, 400, 708, 400, 1024, 708.0f / 1024.0f },
        { false, 400, 354, 400, 512, 354.0f * 2.0f / 1024.0f },
        { true, 578, 1024, 578, 1024, 1.0f },
        { false, 578, 512, 578, 512, 1.0f },
    };

    // A normalised value of 1 on "toggleSize" opens the timbre side and 0 closes it.
    void setTimbreOpen (ProcessorHarness& h, bool open)
    {
        h.setNormalised ("toggleSize", open ? 1.0f : 0.0f);
    }

    float scaleOf (const juce::Component& c)
    {
        // mat00 is the transform's horizontal scale factor, which is only the panel's scale while
        // the transform is a plain uniform scale.
        return c.getTransform().mat00;
    }

    std::string describe (const SizeCase& c)
    {
        return std::string (c.timbreOpen ? "open" : "closed") + ", saved height " + std::to_string (c.savedHeight);
    }
} // namespace

TEST (TarvendaleAudioProcessorEditor, OpensAtTheSavedHeightWithTheTimbreSidesRatio)
{
    for (auto& c : sizes)
    {
        SCOPED_TRACE (describe (c));
        ProcessorHarness h;
        setTimbreOpen (h, c.timbreOpen);
        // Set before the editor is built, so the first sizing reads it.
        h.processor.uiHeight = c.savedHeight;

        WithEditor e (h.processor, false);
        EXPECT_EQ (e.window->getWidth(), c.width);
        EXPECT_EQ (e.window->getHeight(), c.height);
        EXPECT_EQ (e.panel().getWidth(), c.panelWidth);
        EXPECT_EQ (e.panel().getHeight(), 578);
        EXPECT_FLOAT_EQ (scaleOf (e.panel()), c.scale);
        // Building the editor must leave uiHeight alone, including 0, which stays unsaved rather
        // than becoming 512.
        EXPECT_EQ (h.processor.uiHeight, c.savedHeight) << "the first sizing stores nothing";
        EXPECT_EQ (e.panel().getName(), "Editor Main");
    }
}

TEST (TarvendaleAudioProcessorEditor, TogglingTheTimbreSideKeepsTheHeightWithinOneTick)
{
    ProcessorHarness h;
    setTimbreOpen (h, true);
    WithEditor e (h.processor);
    // One tick after construction lets pending sizing settle before the starting width is checked.
    e.tick();
    ASSERT_EQ (e.window->getBounds().getWidth(), 907);

    struct Step
    {
        bool open;
        int width, panelWidth;
    };
    for (auto step : { Step { false, 453, 512 }, Step { true, 907, 1024 }, Step { false, 453, 512 } })
    {
        SCOPED_TRACE (step.open ? "open" : "close");
        setTimbreOpen (h, step.open);
        e.tick();
        EXPECT_EQ (e.window->getWidth(), step.width);
        EXPECT_EQ (e.window->getHeight(), 512);
        EXPECT_EQ (e.panel().getWidth(), step.panelWidth);
        // A toggle changes only the width, so the processor's size-changed flag must stay down.
        EXPECT_FALSE ((bool) h.processor.sizeChanged);
    }
}

TEST (TarvendaleAudioProcessorEditor, HostResizeStoresTheHeightAndRescalesThePanel)
{
    ProcessorHarness h;
    setTimbreOpen (h, true);
    WithEditor e (h.processor);

    // 350 × 1024 / 578 = 620.1, so this host resize keeps the open side's ratio. The resize alone,
    // with no tick, must store the height and rescale the panel.
    e.window->setSize (620, 350);
    EXPECT_EQ (h.processor.uiHeight, 350);
    EXPECT_FLOAT_EQ (scaleOf (e.panel()), 620.0f / 1024.0f);

    juce::MemoryBlock state;
    h.processor.getStateInformation (state);
    ProcessorHarness restored;
    // A fresh processor proves the height travels through the saved state and not through shared
    // memory.
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor.uiHeight, 350);
}

TEST (TarvendaleAudioProcessorEditor, ARestoredStateResizesTheOpenWindowAtTheNextTick)
{
    struct RestoreCase
    {
        int savedHeight;
        bool timbreOpen;
        int width, height;
    };
    const RestoreCase cases[] = {
        { 400, true, 708, 400 },
        { 400, false, 354, 400 },
        { 0, true, 907, 512 }, // no saved height: the default
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.savedHeight) + (c.timbreOpen ? " open" : " closed"));
        ProcessorHarness source;
        setTimbreOpen (source, c.timbreOpen);
        source.processor.uiHeight = c.savedHeight;
        juce::MemoryBlock state;
        source.processor.getStateInformation (state);

        ProcessorHarness h;
        // The opposite timbre side makes the restore change the width as well as the height.
        setTimbreOpen (h, ! c.timbreOpen);
        WithEditor e (h.processor);
        // Scaling the width by 500/512 keeps the ratio while moving the height off both the
        // default and the saved value. The tick then lets that size settle before the restore.
        e.window->setSize (e.window->getWidth() * 500 / 512, 500);
        e.tick();

        h.processor.setStateInformation (state.getData(), (int) state.getSize());
        // The restored height shows up only after the next tick, not during setStateInformation.
        e.tick();
        EXPECT_EQ (e.window->getWidth(), c.width);
        EXPECT_EQ (e.window->getHeight(), c.height);
    }
}

TEST (TarvendaleAudioProcessorEditor, ABackdropThatFailedToDecodeCountsAsFullSize)
{
    ProcessorHarness h;
    setTimbreOpen (h, true);
    WithEditor e (h.processor);
    // An empty image stands for a backdrop that failed to decode. The aspect must then fall back
    // to the full panel's 1024 by 578.
    e.panel().backgroundImage = juce::Image();

    // Called directly so the sizing runs again with the empty backdrop.
    e.window->resized();
    EXPECT_FLOAT_EQ (e.panel().aspect, 1024.0f / 578.0f);
    EXPECT_FLOAT_EQ (scaleOf (e.panel()), 907.0f / 1024.0f);

    setTimbreOpen (h, false);
    e.tick();
    EXPECT_EQ (e.window->getWidth(), 453);
    EXPECT_EQ (e.panel().getWidth(), 512);

    // Painting without a backdrop must still produce an image.
    auto snapshot = e.panel().createComponentSnapshot (e.panel().getLocalBounds());
    EXPECT_TRUE (snapshot.isValid());
}

TEST (TarvendaleAudioProcessorEditor, FullSizeDrawsTheBackdropPixelForPixel)
{
    ProcessorHarness h;
    setTimbreOpen (h, true);
    // 578 is the panel's own height, so the window opens at scale 1 and 1024 wide.
    h.processor.uiHeight = 578;
    WithEditor e (h.processor);
    ASSERT_EQ (e.window->getWidth(), 1024);

    // Away from every control: bare panel between the halves' boxes.
    const juce::Point<int> bare[] = { { 5, 5 }, { 300, 10 }, { 700, 8 }, { 1015, 300 }, { 500, 200 }, { 30, 300 } };
    auto& panel = e.panel();
    // Hidden so the floater cannot cover any of the sampled points.
    panel.floater.setVisible (false);
    const auto drawn = e.window->createComponentSnapshot (e.window->getLocalBounds());
    for (auto at : bare)
    {
        SCOPED_TRACE (at.toString());
        // Exact equality holds only if scale 1 copies the backdrop without resampling.
        EXPECT_EQ (drawn.getPixelAt (at.x, at.y), panel.backgroundImage.getPixelAt (at.x, at.y));
    }
}
