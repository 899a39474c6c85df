#pragma once

// The follow display under a wheel: a ring picture turned to the wheel's
// followed position (what is heard, lagging the wheel's setting through the
// physics) and, in its middle, that position as a shift in semitones. Once per
// dial, from about 10 s to 16 s after it gets its processor, a fading line also
// names the plug-in format and version. Polls the processor on its own 20 ms
// timer; message thread only, and it handles no input.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TarvendaleAudioProcessor;

class FollowDial : public juce::Component,
                   public juce::Timer
{
public:
    //==============================================================================
    FollowDial(); // [message]

    // Shows `wheelIndex` (0 the pitch wheel, 1 the timbre wheel) of `processor`,
    // which outlives the dial, and takes the format name for the version line.
    void setPluginInfo (TarvendaleAudioProcessor* processor, int wheelIndex); // [message]

    //==============================================================================
    void paint (juce::Graphics& g) override; // [message]

    // Every 20 ms: copies the followed position, repaints when the picture
    // changes and runs the version line's countdown; does nothing until the dial
    // has its processor.
    void timerCallback() override; // [message]

    //==============================================================================
    // Rotary angles of the wheel above (radians); only the two angles are used.
    // The owner copies them from the wheel slider before the dial is shown;
    // until then they are a slider's defaults (JUCE leaves the record unset).
    juce::Slider::RotaryParameters rotaryParameters { juce::MathConstants<float>::pi * 1.2f,
                                                      juce::MathConstants<float>::pi * 2.8f,
                                                      true };

    // The display face of the value text; the panel's floater copies it. Its
    // height does not matter: paint sets the size from the dial's height.
    juce::Font valueFont;

private:
    //==============================================================================
    static constexpr int tickMs = 20;

    // Countdown in ticks; the version line shows while it lies in (0, 300).
    static constexpr int versionCountdownStart = 800;
    static constexpr int versionLineFirstTick = 300;

    void paintRing (juce::Graphics& g, juce::Rectangle<float> bounds) const; // [message]
    void paintVersionLine (juce::Graphics& g, float w, float h) const; // [message]

    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
    int wheelIndex = 0;
    float shownPosition = 0.0f;
    float shownRange = 0.0f; // range in semitones at the last tick, to see a change
    TarvendaleAudioProcessor* audioProcessor = nullptr;
    juce::Font versionFont;
    juce::Image followImage;
    juce::Range<float> inkedRing; // radii of the picture's ink, picture pixels
    juce::String wrapperName;
    juce::String bitness;
    int versionCountdown = versionCountdownStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FollowDial)
};
