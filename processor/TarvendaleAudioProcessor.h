#pragma once

// The plug-in's audio processor: JUCE's client for the host's format (VST3 or
// VST2) makes one per plug-in instance through createPluginFilter and drives it
// through juce::AudioProcessor. It holds the sixteen parameters, the two wheels,
// the MIDI note slots, the levels and flags it shares with the editor, and the
// ShifterBank. The host calls preparation and the state functions on one of its
// threads, the blocks on its audio thread; the editor uses the public fields
// from the message thread.

#include "processor/NoteSlot.h"
#include "processor/Wheel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

class ShifterBank;

class TarvendaleAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener
{
public:
    //==============================================================================
    // Lifecycle

    TarvendaleAudioProcessor(); // [message]
    ~TarvendaleAudioProcessor() override; // [message]

    //==============================================================================
    // Processing

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override; // [any thread, never during a block]
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override; // [audio]
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override; // [audio]

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Identity and editor

    const juce::String getName() const override { return "Tarvendale"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override; // [message]
    bool hasEditor() const override { return true; }

    //==============================================================================
    // Programs: one, nameless

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    // State

    void getStateInformation (juce::MemoryBlock& destData) override; // [any thread]
    void setStateInformation (const void* data, int sizeInBytes) override; // [any thread]

    //==============================================================================
    // Parameters

    // Sets a parameter from a plain value in its own range, telling the host; no
    // change gesture. An unknown ID does nothing.
    void setParameterFromValue (const juce::String& parameterID, float value); // [any thread]

    // The range and size listener: keeps the heard shift across range changes.
    void parameterChanged (const juce::String& parameterID, float newValue) override; // [any thread]

    // Reloads both wheels' settings and coefficients; the start of every block.
    void refreshWheelParameters(); // [audio]

    // A value typed into a wheel (index 0 pitch, 1 timbre; wheel units 0..1): the
    // editor posts it, and the audio thread puts that wheel at rest on it at the
    // start of its next block, so the jump is heard at once without a glide. Only
    // the newest request per wheel counts; an index outside 0..1 does nothing.
    void requestWheelJump (int wheelIndex, float wheelValue); // [any thread]

    // Reloads wheels, ranges, coefficients and the MIDI mode, and puts both
    // wheels at rest on their goals; preparation and state load.
    void updateAllFromParameters(); // [any thread]

    //==============================================================================
    // MIDI, in event order at the start of a block

    void handleMidiMessage (const juce::MidiMessage& message); // [audio]
    void noteOn (int noteNumber, int velocity); // [audio]
    void noteOff (int noteNumber); // [audio]
    void handlePitchBend (int value); // [audio]

    //==============================================================================
    // Shared with the editor and the tests. Plain fields unless noted: each has a
    // single writer per thread role, and a torn or stale value lasts at most one
    // block or one timer tick, so no lock is needed.

    static constexpr int numNoteSlots = 8;
    static constexpr int lowestKeyNote = 36;   // MIDI note of keyDown[0]
    static constexpr int numKeys = 49;         // notes 36..84 on the keyboard display

    // The parameter container; JUCE keeps its raw values atomic for the audio thread.
    juce::AudioProcessorValueTreeState valueTreeState;

    // Editor height in pixels, 0 = unset. Written by the state load and the
    // editor's resize, both off the audio thread; read by the editor and the saver.
    int uiHeight = 0;

    // The voices and dry delays. Built here, prepared by prepareToPlay (never
    // during a block), used by the audio thread only.
    std::unique_ptr<ShifterBank> shifterBank;

    // Ranges copied into the parameters at construction; read-only afterwards.
    juce::NormalisableRange<float> unitRange { 0.0f, 1.0f };
    juce::NormalisableRange<float> rangeIndexRange { 0.0f, 5.0f };

    // Wheel physics (see Wheel.h for who writes what and why no lock is needed).
    Wheel mainWheel;
    Wheel timbWheel;

    // Sample rate of the last valid preparation, 0 before; preparation writes,
    // the audio thread reads.
    float sampleRate = 0.0f;

    // Input activity 0..1: the audio thread raises it, the editor's light decays
    // it; both with atomic exchanges.
    std::atomic<float> inputLevel { 0.0f };

    // MIDI activity: 1 after each note-on and pitch-bend (audio thread); the
    // editor's light decays it. Atomic for the same reason.
    std::atomic<float> midiActivity { 0.0f };

    // Single (true) or Multi MIDI mode. Written by preparation, state load and the
    // editor's MIDI button; the audio thread reads it at each use (a bool cannot tear).
    bool midiSingle = true;

    // Output gain ramping up to 1. The audio thread ramps it; the editor writes 0
    // to restart the fade (a lost write only skips one fade).
    float fadeInGain = 1.0f;

    // "toggleSize" was non-zero in this block. Audio thread only.
    bool timbreActive = false;

    // MIDI note voices. Audio thread; preparation clears them.
    std::array<NoteSlot, numNoteSlots> noteSlots {};

    // Held keys for the keyboard display: written by the audio thread, read by
    // the editor's timer (a stale flag is redrawn at the next tick).
    std::array<bool, numKeys> keyDown {};

    // The keyboard display must repaint: set by the audio thread, cleared by the
    // editor's timer (a lost set is caught by the next MIDI event).
    bool keyboardDirty = false;

    // Crossfade weight 0..1 of the delayed dry signal. Audio thread only.
    float dryMix = 0.0f;

    // Editor width divisor: 2.0 while "toggleSize" is 0, else 1.0. Written by the
    // listener (any thread), read by the editor's timer and resize.
    float sizeFactor = 2.0f;

    // The editor must apply its size again: set by the listener and the state
    // load, cleared by the editor's timer, which applies it on the message thread.
    bool sizeChanged = true;

    // Pitch range in semitones while the editor's pitch snap is on, else 0:
    // written by the editor, read by pitch-bend on the audio thread.
    double mainSnapValue = 0.0;

private:
    //==============================================================================
    // The parameters' raw values, looked up once so the audio thread never
    // searches by name.
    struct RawValues
    {
        std::atomic<float>* mainRange = nullptr;
        std::atomic<float>* timbRange = nullptr;
        std::atomic<float>* mainWheel = nullptr;
        std::atomic<float>* mainGravity = nullptr;
        std::atomic<float>* mainInertia = nullptr;
        std::atomic<float>* mainSmooth = nullptr;
        std::atomic<float>* timbWheel = nullptr;
        std::atomic<float>* timbGravity = nullptr;
        std::atomic<float>* timbInertia = nullptr;
        std::atomic<float>* timbSmooth = nullptr;
        std::atomic<float>* mixer = nullptr;
        std::atomic<float>* toggleSize = nullptr;
        std::atomic<float>* midiOptions = nullptr;
        juce::RangedAudioParameter* mainWheelParameter = nullptr; // pitch-bend and range changes write it
        juce::RangedAudioParameter* timbWheelParameter = nullptr; // range changes write it
    };

    void addParameters(); // [message]
    void findRawValues(); // [message]
    void rescaleForRange (Wheel& wheel, juce::RangedAudioParameter& wheelParameter,
                          const std::atomic<float>& wheelValue, float newRangeValue); // [any thread]
    void refreshWheel (Wheel& wheel, std::atomic<float>* target, std::atomic<float>* inertia,
                       std::atomic<float>* gravity, std::atomic<float>* smooth); // [audio]
    void processMidi (const juce::MidiBuffer& midiMessages); // [audio]
    void processSamples (juce::AudioBuffer<float>& buffer, int numChannels, float mix); // [audio]
    void runNoteRamps(); // [audio]
    void releaseNotesWhileBypassed (const juce::MidiBuffer& midiMessages); // [audio]
    void applyWheelJumps(); // [audio]

    RawValues raw;

    // Posted wheel jumps (requestWheelJump), one per wheel; not a number = none.
    // The editor stores, the audio thread takes with an exchange: the audio
    // thread is the only writer of the wheels' state.
    std::array<std::atomic<float>, 2> pendingWheelJumps { std::numeric_limits<float>::quiet_NaN(),
                                                          std::numeric_limits<float>::quiet_NaN() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvendaleAudioProcessor)
};
