#pragma once

// The plug-in's audio processor: JUCE's client for the host's format (VST3 or
// VST2) makes one per plug-in instance through createPluginFilter and drives it
// through juce::AudioProcessor. It holds the sixteen parameters, the two wheels,
// the MIDI note slots, the levels and flags it shares with the editor, and the
// ShifterBank. The host calls preparation and the state functions on one of its
// threads, the blocks on its audio thread; the editor uses the public fields
// from the message thread.

#include "processor/NoteSlot.h"
#include "processor/ParameterIds.h"
#include "processor/RelaxedAtomic.h"
#include "processor/ShifterBank.h"
#include "processor/Wheel.h"
#include "shifter/DelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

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
    // Programs: one, named so that hosts list a real entry (VST3 validators
    // reject a program without a name); nothing is stored by its name

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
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

    // The range, size and MIDI-mode listener. A range change rescales the wheel
    // parameter at once, so the heard shift stays, and posts the new range to
    // the audio thread, which rescales and lands the wheel at its next block.
    void parameterChanged (const juce::String& parameterID, float newValue) override; // [any thread]

    // The MIDI mode, from the editor's "MIDI" button or a change of
    // "midiOptions": a change from Multi to Single restarts the 0.2 s fade-in;
    // the mode it already has changes nothing, so opening an editor in Single
    // mode leaves the sound alone.
    void setMidiSingle (bool single); // [any thread]

    // Reloads both wheels' settings and coefficients; the start of every block.
    void refreshWheelParameters(); // [audio]

    // A value typed into a wheel (index 0 pitch, 1 timbre; wheel units 0..1): the
    // editor posts it, and the audio thread puts that wheel at rest on it at the
    // start of its next block, so the jump is heard at once without a glide. Only
    // the newest request per wheel counts; an index outside 0..1 does nothing.
    void requestWheelJump (int wheelIndex, float wheelValue); // [any thread]

    // Reloads wheels, ranges, coefficients and the MIDI mode, and puts both
    // wheels at rest on their goals; preparation, and the first block after a
    // state load. Replaces any range change posted before it.
    void updateAllFromParameters(); // [audio] or preparation

    //==============================================================================
    // MIDI, in event order at the start of a block

    void handleMidiMessage (const juce::MidiMessage& message); // [audio]
    void noteOn (int noteNumber, int velocity); // [audio]
    void noteOff (int noteNumber); // [audio]
    void handlePitchBend (int value); // [audio]

    //==============================================================================
    // Fields. The ones two threads touch are relaxed atomics (RelaxedAtomic, or
    // std::atomic where both sides exchange): each is one value that stands on
    // its own, so no thread waits and none sees a torn value. Who writes / who
    // reads, with "audio" = the audio thread, "prep" = preparation (never during
    // a block) and the reload that the first block after a state load runs,
    // "listener" = the parameter listener on whichever thread changes a
    // parameter, "editor" = the message thread:
    //
    //   uiHeight        state load, editor resize  / editor, state save
    //   inputLevel      audio (raises)             / editor light (decays, exchange)
    //   midiActivity    audio (sets 1)             / editor light (decays, exchange)
    //   midiSingle      prep, setMidiSingle (listener, editor) / audio (once per block)
    //   fadeInGain      audio (ramps), setMidiSingle (restarts)   / audio
    //   keyDown         audio                      / editor keyboard
    //   keyboardDirty   audio (sets)               / editor timer (clears)
    //   sizeFactor      listener                   / editor
    //   sizeChanged     listener, state load, editor (sets) / editor timer (clears)
    //   mainSnapValue   editor                     / audio (pitch-bend)
    //   the wheels' coefficients, position, range and rate: see Wheel.h
    //
    // Everything else below belongs to the audio thread and preparation.

    static constexpr int numNoteSlots = 8;
    static constexpr int lowestKeyNote = 36; // MIDI note of keyDown[0]
    static constexpr int numKeys = 49; // notes 36..84 on the keyboard display

    // The parameter container; JUCE keeps its raw values atomic for the audio thread.
    juce::AudioProcessorValueTreeState valueTreeState;

    // Editor height in pixels, 0 = unset; saved with the state.
    RelaxedAtomic<int> uiHeight { 0 };

    // The shifter voices. Built here, prepared by prepareToPlay (never during a
    // block), used by the audio thread only.
    std::unique_ptr<ShifterBank> shifterBank;

    // Dry delay of channel 0 and 1, N samples long, so the dry signal lines up
    // with the voices' output; sized by preparation, stepped by the blocks.
    std::array<DelayLine, 2> dryDelay;

    // N in samples, from the last valid preparation: the voices' latency, the
    // dry delay, and how long a new note stays silent.
    int frameSize = 0;

    // Ranges copied into the parameters at construction; read-only afterwards.
    juce::NormalisableRange<float> unitRange { 0.0f, 1.0f };
    juce::NormalisableRange<float> rangeIndexRange { 0.0f, 5.0f };

    // Wheel physics.
    Wheel mainWheel;
    Wheel timbWheel;

    // Sample rate of the last valid preparation, 0 before.
    float sampleRate = 0.0f;

    // Input activity 0..1 and MIDI activity (1 after each note-on and
    // pitch-bend): the editor's lights decay them.
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> midiActivity { 0.0f };

    // Single (true) or Multi MIDI mode, following "midiOptions".
    RelaxedAtomic<bool> midiSingle { true };

    // Output gain ramping up to 1; 0 restarts the 0.2 s fade-in.
    RelaxedAtomic<float> fadeInGain { 1.0f };

    // "toggleSize" was non-zero in this block.
    bool timbreActive = false;

    // MIDI note voices.
    std::array<NoteSlot, numNoteSlots> noteSlots {};

    // Held keys for the keyboard display; a stale flag is redrawn next tick.
    std::array<RelaxedAtomic<bool>, numKeys> keyDown {};

    // The keyboard display must repaint.
    RelaxedAtomic<bool> keyboardDirty { false };

    // Crossfade weight 0..1 of the delayed dry signal.
    float dryMix = 0.0f;

    // Editor width divisor: 2.0 while "toggleSize" is 0, else 1.0.
    RelaxedAtomic<float> sizeFactor { 2.0f };

    // The editor must apply its size again (its timer clears it with exchange).
    RelaxedAtomic<bool> sizeChanged { true };

    // Pitch range in semitones while the editor's pitch snap is on, else 0.
    RelaxedAtomic<double> mainSnapValue { 0.0 };

private:
    //==============================================================================
    // The parameters' raw values, looked up once so the audio thread never
    // searches by name; parameterTable says which parameter fills which.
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

    // One row per parameter, in creation order: the host's parameter index and
    // the attribute order of the saved state. Creation and the raw-value
    // look-up both run over it.
    struct ParameterDefinition
    {
        const char* parameterID;
        const char* name;
        juce::NormalisableRange<float> TarvendaleAudioProcessor::*range; // unitRange or rangeIndexRange
        float defaultValue; // plain, snapped to the range
        std::atomic<float>* RawValues::*rawValue; // null: the audio thread never reads it
    };
    static const ParameterDefinition parameterTable[ParameterIds::count];

    void addParameters(); // [message]
    void rescaleForRange (size_t wheelIndex, float newRangeValue); // [any thread]
    std::array<bool, 2> applyPostedRanges(); // [audio]
    void refreshWheel (Wheel& wheel, std::atomic<float>* target, std::atomic<float>* inertia,
                       std::atomic<float>* gravity, std::atomic<float>* smooth); // [audio]
    void processMidi (const juce::MidiBuffer& midiMessages); // [audio]
    void processSamples (juce::AudioBuffer<float>& buffer, int numChannels, float mix); // [audio]
    void stepControls (const float* const* channels, bool stereoInput, bool single, int numFrames); // [audio]
    float mixFrames (float* const* channels, int numChannels, float mix, bool single, int numFrames,
                     float levelSum); // [audio]
    float rampFadeIn (float fadeStep); // [audio]
    void runNoteRamps(); // [audio]
    void releaseNotesWhileBypassed (const juce::MidiBuffer& midiMessages); // [audio]
    void applyWheelJumps(); // [audio]

    RawValues raw;

    // A block runs in pieces of at most ShifterBank::maxBlockFrames frames, in
    // three stages: the wheels, notes and input frame by frame; the voices over
    // the whole piece; then fade, crossfade and mix frame by frame. What one
    // stage hands to the next, per frame of the piece:
    struct PieceFrames
    {
        using Frames = std::array<float, ShifterBank::maxBlockFrames>;
        Frames mainSemitones {}; // wheel outputs
        Frames timbreSemitones {};
        std::array<Frames, ShifterBank::maxChannels> input {}; // finite, channel 0 again for a mono input
        std::array<Frames, ShifterBank::maxChannels> wet {}; // the bank's output
        std::array<Frames, numNoteSlots> levels {}; // each sounding slot's level, Multi mode
        std::array<int, numNoteSlots> framesSounding {}; // frames each slot sounds for
    };
    PieceFrames piece;

    //==============================================================================
    // Requests from other threads that the audio thread applies at the start of
    // its next block, so that it stays the only writer of the wheels' state while
    // blocks run. Posted with a store, taken with an exchange; sequentially
    // consistent, so the parameter values written before a post are the ones
    // the audio thread then reads.

    // Typed wheel values (requestWheelJump) and range values (the listener), one
    // per wheel; not a number = none; only the newest counts.
    std::array<std::atomic<float>, 2> pendingWheelJumps { std::numeric_limits<float>::quiet_NaN(),
                                                          std::numeric_limits<float>::quiet_NaN() };
    std::array<std::atomic<float>, 2> pendingRanges { std::numeric_limits<float>::quiet_NaN(),
                                                      std::numeric_limits<float>::quiet_NaN() };

    // A state was loaded: reload everything from the parameters.
    std::atomic<bool> pendingReload { false };

    // The range in semitones that each wheel has once its posted range is taken
    // (-1 = none yet): the listener rescales the wheel parameter from it, since
    // the wheel itself may still hold an older one. Written by the listener and
    // by preparation.
    std::array<RelaxedAtomic<double>, 2> listenerRanges { -1.0, -1.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvendaleAudioProcessor)
};
