// One full repaint of the plug-in window's main panel at its design size
// (1024 x 578, both halves shown) into a software image: the backdrop, both
// wheels, rings, dials, buttons, lights and the keyboard. Reported in
// microseconds per repaint.

#include "editor/EditorMain.h"
#include "editor/TarvendaleAudioProcessorEditor.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    void repaintWholePanel (benchmark::State& state)
    {
        TarvendaleAudioProcessor processor;
        processor.valueTreeState.getParameter ("toggleSize")->setValueNotifyingHost (1.0f);
        processor.uiHeight = 578;
        for (int note : { 48, 60, 64, 67 })
            processor.keyDown[(size_t) (note - TarvendaleAudioProcessor::lowestKeyNote)] = true;

        TarvendaleAudioProcessorEditor editor (processor);
        editor.setVisible (true);
        auto& panel = *editor.editorMain;
        if (editor.getWidth() != 1024 || panel.getWidth() != 1024)
        {
            state.SkipWithError ("the window is not at full size");
            return;
        }

        juce::Image image (juce::Image::ARGB, 1024, 578, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (512, 289));
        }
    }
} // namespace

BENCHMARK (repaintWholePanel)->Unit (benchmark::kMicrosecond);
