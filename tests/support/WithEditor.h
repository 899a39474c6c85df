#pragma once

// A processor with its plug-in window open, as a host holds them: the window
// made through createEditorIfNeeded, shown (so its resizes count as the
// user's), and deleted before the processor. No display is needed.

#include "editor/EditorMain.h"
#include "editor/TarvendaleAudioProcessorEditor.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <memory>

struct WithEditor
{
    explicit WithEditor (TarvendaleAudioProcessor& p, bool shown = true)
        : processor (p),
          window (dynamic_cast<TarvendaleAudioProcessorEditor*> (p.createEditorIfNeeded()))
    {
        if (window != nullptr && shown)
            window->setVisible (true);
    }

    ~WithEditor()
    {
        window.reset();
    }

    EditorMain& panel() { return *window->editorMain; }

    // One tick of the panel's 60 ms timer, run at once.
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            panel().timerCallback();
    }

    TarvendaleAudioProcessor& processor;
    std::unique_ptr<TarvendaleAudioProcessorEditor> window;
};
