#pragma once

// An activity light: shows one of the processor's activity levels (input or
// MIDI) as the opacity of a green light and decays that level itself, so its
// producer on the audio thread only ever raises it. Message thread; the level
// is shared with the audio thread through its atomic alone.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class TarvendaleAudioProcessor;

class LEDlight : public juce::Component,
                 public juce::Timer
{
public:
    //==============================================================================
    // `level` is the processor's level to show; both outlive the light.
    LEDlight (TarvendaleAudioProcessor* processor, std::atomic<float>* level); // [message]

    //==============================================================================
    // Every 20 ms: takes the level as the light's opacity, then lowers the level
    // by one step, repainting when the opacity changed. The level has no lower bound: after a silence it lies far
    // below 0, and the next raise lights the light at once.
    void timerCallback() override; // [message]

    void paint (juce::Graphics& g) override; // [message]

    // Lost per tick: the light fades from full to out in 20 ticks (0.4 s).
    static constexpr float decayPerTick = 0.05f;

private:
    std::atomic<float>* sourceLevel = nullptr;
    float alpha = 0.0f;
    juce::Image ledImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDlight)
};
