#pragma once

// Paints a control over and over into a software image of its own size, the
// way the editor's software renderer does: one benchmark iteration, one paint.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

inline void paintRepeatedly (benchmark::State& state, juce::Component& control)
{
    juce::Image image (juce::Image::ARGB, control.getWidth(), control.getHeight(), true);
    juce::Graphics g (image);
    for (auto _ : state)
    {
        control.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (control.getWidth() / 2, control.getHeight() / 2));
    }
}
