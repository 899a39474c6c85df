#pragma once

// The slider of the two wheels and of the two range rings around them. On top
// of a rotary juce::Slider it snaps mouse-set values to whole semitones while
// snapTo is above 0 (unless Shift is held), and on a wheel it opens a small
// typed-value entry on a right-click or a Ctrl-click: the typed shift in
// semitones (a short arithmetic expression) jumps the wheel there, widening
// its range where needed. Its component name tells which wheel it is.
// Message thread.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TarvendaleAudioProcessor;

namespace juce
{
    class SnapSlider : public Slider,
                       public TextEditor::Listener,
                       public Timer
    {
    public:
        //==============================================================================
        explicit SnapSlider (TarvendaleAudioProcessor* processor); // [message]

        // Sets the component name; "mainWheelPar" and "timbWheelPar" make it a wheel.
        void setName (const String& name) override; // [message]

        //==============================================================================
        // Mouse and snapping

        // A right-click or Ctrl-click on a wheel opens the typed-value entry; every
        // click but a right-click then goes on to the slider's own handling.
        void mouseDown (const MouseEvent& e) override; // [message]

        // Moves a value that a mouse gesture sets to whole steps of 1/snapTo from
        // the centre, truncating toward it; unchanged while snapTo <= 0 or Shift is held.
        double snapValue (double attemptedValue, DragMode dragMode) override; // [message]

        //==============================================================================
        // The typed-value entry

        void textEditorReturnKeyPressed (TextEditor& entry) override; // [message]
        void textEditorEscapeKeyPressed (TextEditor& entry) override; // [message]
        void textEditorFocusLost (TextEditor& entry) override; // [message]

        // Removes the entry's label, a second after the entry closed.
        void timerCallback() override; // [message]

        // Jumps wheel 0 (pitch) or 1 (timbre) to a shift in semitones, in the
        // narrowest range from the wheel's current one up that holds it; shows
        // "out of range" when none does. Any other index does nothing.
        void applyTypedValue (int indexOfWheel, float semitones); // [message]

        //==============================================================================
        // Snap steps across the 0..1 value: a wheel's range in semitones while its
        // snap is on, a range ring's range always; 0 or less = no snapping.
        // Written by the main panel.
        double snapTo = 0.0;

        std::unique_ptr<TextEditor> valueEntry; // the typed-value entry while open
        std::unique_ptr<Label> entryLabel; // "enter value" / "out of range" above it
        int wheelIndex = -1; // 0 pitch, 1 timbre, -1 not a wheel
        Font entryFont; // the display face, for the entry and label
        TarvendaleAudioProcessor* audioProcessor = nullptr; // not owned

    private:
        void openEntry(); // [message]
        void closeEntry(); // [message]

        SharedResourcePointer<EmbeddedTypefaces> typefaces;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapSlider)
    };
} // namespace juce
