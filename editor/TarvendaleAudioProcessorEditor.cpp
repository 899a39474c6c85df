/*
 * Makes the main panel, then sizes the window from the processor's saved height and size factor.
 * On every resize it renews the fixed aspect ratio and scales the panel with one transform, so the
 * panel keeps its design-pixel layout.
 */
#include "editor/TarvendaleAudioProcessorEditor.h"

#include "editor/EditorMain.h"
#include "processor/TarvendaleAudioProcessor.h"

//==============================================================================
// Set-up

TarvendaleAudioProcessorEditor::TarvendaleAudioProcessorEditor (TarvendaleAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      audioProcessor (&processor)
{
    // The panel must exist before any sizing, because resized() returns early while it is null.
    editorMain = std::make_unique<EditorMain> (&processor, this);

    const auto design = editorMain->designSize();
    setResizeLimits (minimumSize, minimumSize, design.getWidth(), design.getHeight());

    const float sizeFactor = audioProcessor->sizeFactor;
    // With a sizeFactor of 2 the panel is 1024 / 2 = 512 design pixels wide and keeps the full
    // design height.
    editorMain->setSize (design.getWidth() / (int) sizeFactor, design.getHeight());

    editorMain->aspect = editorMain->aspectFor (sizeFactor);
    getConstrainer()->setFixedAspectRatio (editorMain->aspect);

    const int savedHeight = audioProcessor->uiHeight;
    // A stored height of 0 means none was saved, so 512 is used.
    const int height = savedHeight != 0 ? savedHeight : defaultHeight;
    setSize ((int) ((float) height * editorMain->aspect), height);

    editorMain->setName ("Editor Main");
    setResizable (true, true);
    addAndMakeVisible (*editorMain);
    editorMain->setInterceptsMouseClicks (true, false);

    // Applies the scale transform once the panel has been added.
    resized();
}

TarvendaleAudioProcessorEditor::~TarvendaleAudioProcessorEditor()
{
    editorMain.reset();
}

//==============================================================================
// Sizing

void TarvendaleAudioProcessorEditor::resized()
{
    // JUCE may resize the window while the panel is being made.
    if (editorMain == nullptr)
        return;

    const float sizeFactor = audioProcessor->sizeFactor;
    editorMain->aspect = editorMain->aspectFor (sizeFactor);
    getConstrainer()->setFixedAspectRatio (editorMain->aspect);

    const int w = getWidth(), h = getHeight();
    // A zero width would give a zero scale.
    if (w == 0)
        return;

    // For example, a window 512 wide with sizeFactor 2 and design width 1024 gives a scale of 1.
    editorMain->setTransform (juce::AffineTransform::scale ((float) w * sizeFactor / (float) editorMain->designSize().getWidth()));

    // Only a visible window's height is kept as the saved height.
    if (isVisible())
        audioProcessor->uiHeight = h;
}
