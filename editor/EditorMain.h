#pragma once

// The plug-in window's main panel: holds every control, laid out once in design
// pixels (background.png, 1024 x 578; FaceLayout.h) and scaled as a whole by
// TarvendaleAudioProcessorEditor. It is its own button, slider and combo-box
// listener and its own 60 ms timer: it writes the few processor fields the
// window drives, shows the floating value label and feeds the help box.
// Message thread only.

#include "editor/FloaterFeel.h"
#include "editor/FollowDial.h"
#include "editor/InfoBox.h"
#include "editor/Keyboard.h"
#include "editor/LEDlight.h"
#include "editor/MainRotaryDraw.h"
#include "editor/MidiOptionsLookAndFeel.h"
#include "editor/MouseEventListener.h"
#include "editor/MyComboBox.h"
#include "editor/RotaryDisplayTick.h"
#include "editor/RotaryTick.h"
#include "editor/SnapSlider.h"
#include "editor/TarvendaleLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TarvendaleAudioProcessor;
class TarvendaleAudioProcessorEditor;

class EditorMain : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Slider::Listener,
                   public juce::ComboBox::Listener,
                   public juce::Timer
{
public:
    //==============================================================================
    // Lifecycle (EditorMain.cpp)

    EditorMain (TarvendaleAudioProcessor* processor, TarvendaleAudioProcessorEditor* owningEditor); // [message]
    ~EditorMain() override; // [message]

    // Decodes the backdrop and the on light's two pictures; once, at construction.
    void loadImages(); // [message]

    //==============================================================================
    // Sizing (EditorMain.cpp)

    // The design space: the backdrop's size, or 1024 x 578 should it not have
    // decoded, so no size ever divides by zero.
    juce::Rectangle<int> designSize() const; // [message]

    // Window width / height for a processor sizeFactor (1 open, 2 closed).
    float aspectFor (float sizeFactor) const; // [message]

    // Re-applies the window size after the processor asked for it (timbre side
    // toggled, state restored): the saved height, the width from the ratio.
    void updateSize(); // [message]

    void paint (juce::Graphics& g) override; // [message]

    //==============================================================================
    // Behaviour (EditorMainBehaviour.cpp)

    void buttonClicked (juce::Button* button) override; // [message]
    void sliderValueChanged (juce::Slider* slider) override; // [message]
    void comboBoxChanged (juce::ComboBox* comboBox) override; // [message]

    // Enter and exit share one body: it looks at where the mouse is now.
    void mouseEnter (const juce::MouseEvent& e) override; // [message]
    void mouseExit (const juce::MouseEvent& e) override; // [message]

    void timerCallback() override; // [message]

    // The help box: a fresh one (any old one goes), and the entry for a control.
    void openInfoBox(); // [message]
    void showInfoFor (juce::Component* component); // [message]

    //==============================================================================
    static constexpr int timerIntervalMs = 60;
    static constexpr int floaterTicks = 25; // 1.5 s of timer ticks
    static constexpr int floaterLift = 12; // design pixels above the dial's top edge
    static constexpr int blinkMask = 0xA4; // lit while bit 2, 5 or 7 of the tick count is set

    TarvendaleAudioProcessor* audioProcessor = nullptr; // not owned
    TarvendaleAudioProcessorEditor* editor = nullptr; // the window that owns the panel
    double mainRangeValue = 0.0; // pitch range in semitones from "mainRange"; 0 = no snapping yet
    double timbreRangeValue = 0.0; // the same for the timbre wheel
    juce::Component::SafePointer<InfoBox> infoBox; // the open help box, if any
    juce::TextButton infoBoxButton { "Off" };
    juce::TextButton mainSnapButton { "Off" };
    juce::TextButton midiButton { "Multi" };
    std::unique_ptr<juce::SnapSlider> mainWheelSlider;
    std::unique_ptr<juce::SnapSlider> mainRangeDisplay;
    juce::OwnedArray<MouseEventListener> hoverForwarders;
    juce::Slider mainGravityDial;
    juce::Slider mainInertiaDial;
    std::unique_ptr<MyComboBox> mainRangeBox;
    std::unique_ptr<LEDlight> inputLed;
    std::unique_ptr<LEDlight> midiLed;
    juce::Slider mainSmoothDial;
    juce::Slider mixerDial;
    FollowDial mainFollowDial;
    Keyboard keyboardDisplay;
    juce::Label floater;
    juce::ImageButton onLight;
    float displayScale = 1.0f; // physical pixel scale of the last paint
    std::unique_ptr<juce::SnapSlider> timbWheelSlider;
    std::unique_ptr<juce::SnapSlider> timbRangeDisplay;
    juce::TextButton timbSnapButton { "Off" };
    juce::Slider timbGravityDial;
    juce::Slider timbInertiaDial;
    juce::Slider timbSmoothDial;
    std::unique_ptr<MyComboBox> timbRangeBox;
    FollowDial timbFollowDial;
    int floaterCountdown = 0; // timer ticks before the floater hides
    int blinkCounter = 0; // timer ticks of the on light's blink
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    std::unique_ptr<MainRotaryDraw> wheelLook;
    std::unique_ptr<RotaryTick> dialLook;
    std::unique_ptr<RotaryDisplayTick> rangeDisplayLook;
    std::unique_ptr<MidiOptionsLookAndFeel> midiLook;
    std::unique_ptr<FloaterFeel> floaterLook;
    std::unique_ptr<TarvendaleLookAndFeel> panelLook;
    juce::Image backgroundImage;
    juce::Image onLightOffImage;
    juce::Image onLightOnImage;
    juce::TextButton timbreToggleButton;
    float aspect = 0.88f; // window width / height

private:
    void makeLooks(); // [message]
    void makeControls(); // [message]
    void listenAndAttach(); // [message]
    void addChildren(); // [message]
    void showFloater (juce::Component& child, double value); // [message]
    void placeInfoBoxBesidePanel(); // [message]
    void closeInfoBox(); // [message]

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorMain)
};
