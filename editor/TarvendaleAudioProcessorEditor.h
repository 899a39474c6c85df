#pragma once

// The plug-in window: the processor's createEditor makes it on the message
// thread and the host's client deletes it. It owns the main panel, which is laid
// out once in design pixels (background.png, 1024 x 578), and only sizes it: one
// scale transform, a fixed aspect ratio, half the width while the timbre side is
// closed, and the window height remembered in the processor (uiHeight).

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class EditorMain;
class TarvendaleAudioProcessor;

class TarvendaleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    //==============================================================================
    explicit TarvendaleAudioProcessorEditor (TarvendaleAudioProcessor& processor); // [message]
    ~TarvendaleAudioProcessorEditor() override; // [message]

    // Any size change, and explicitly after the panel re-applies its size: keeps
    // the aspect ratio, scales the panel to the width and stores the height.
    void resized() override; // [message]

    //==============================================================================
    static constexpr int minimumSize = 320; // smallest width and height, pixels
    static constexpr int defaultHeight = 512; // height when none is saved

    std::unique_ptr<EditorMain> editorMain; // the panel
    TarvendaleAudioProcessor* audioProcessor = nullptr; // not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvendaleAudioProcessorEditor)
};
