#pragma once

// The keyboard display: lies over the four-octave keyboard painted on the face
// (MIDI notes 36..83, from C) and paints an orange key shape over every key the
// processor marks as held. No timer and no input of its own: the main panel
// repaints it when the processor says the held keys changed. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class TarvendaleAudioProcessor;

class Keyboard : public juce::Component
{
public:
    //==============================================================================
    Keyboard(); // [message]
    ~Keyboard() override; // [message]

    void paint (juce::Graphics& g) override; // [message]

    //==============================================================================
    // Whose held keys are shown; set by the owner right after construction, not
    // owned, outlives the keyboard. Null draws nothing.
    TarvendaleAudioProcessor* audioProcessor = nullptr;

    // The key shapes by role, not owned: entries 0..4 the white keys (C and F,
    // D, E and B, G, A), entry 5 the black key. They point at the shapes parsed
    // in the constructor.
    std::vector<juce::Drawable*> keyShapes;

    // Keys drawn, from MIDI note 36: four octaves.
    static constexpr int numShownKeys = 48;

private:
    void drawKey (juce::Graphics& g, int shape, juce::Rectangle<float> area) const; // [message]

    std::array<std::unique_ptr<juce::Drawable>, 6> ownedShapes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};
