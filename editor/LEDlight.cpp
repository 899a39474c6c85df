#include "editor/LEDlight.h"

#include <BinaryData.h>

//==============================================================================
// Set-up (may allocate)

LEDlight::LEDlight (TarvendaleAudioProcessor*, std::atomic<float>* level)
    : sourceLevel (level),
      ledImage (juce::ImageCache::getFromMemory (BinaryData::LED_green_png, BinaryData::LED_green_pngSize))
{
    constexpr int tickMs = 20;
    startTimer (tickMs);
}

//==============================================================================
// Message thread

void LEDlight::timerCallback()
{
    if (sourceLevel == nullptr)
        return;

    float level = sourceLevel->load (std::memory_order_relaxed);
    const float shown = alpha;
    alpha = level < 0.0f ? 0.0f : juce::jmin (level, 1.0f);

    // One read-modify-write: a raise by the audio thread that lands in between
    // makes the exchange fail and the decay retry from the raised value, so no
    // raise is ever overwritten by an older, decayed level.
    while (! sourceLevel->compare_exchange_weak (level, level - decayPerTick, std::memory_order_relaxed))
    {
    }

    // A dark light stays dark: repaint only when the opacity changes.
    if (alpha != shown)
        repaint();
}

void LEDlight::paint (juce::Graphics& g)
{
    g.setOpacity (alpha);
    g.drawImage (ledImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}
