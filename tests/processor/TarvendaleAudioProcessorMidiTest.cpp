/*
 * Feeds MIDI to the processor through ProcessorHarness and checks where it lands. In Single mode a
 * note-on sets the pitch wheel's semitone offset from note 60. In Multi mode a note-on takes one
 * of at most eight note slots, whose level ramps in after the latency and out on release.
 * Pitch-bend is written to the pitch-wheel parameter as a host gesture, and the wheel's target
 * picks it up only from the next block. The last test runs the whole chain and measures the
 * shifted pitch in the output.
 */
#include "processor/ProcessorHarness.h"
#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using juce::MidiMessage;

    // Parameter values are stored as float.
    constexpr float parameterTolerance = 1e-7f;

    // keyDown starts at note 36, so note 72 reads index 36.
    bool keyLit (const TarvendaleAudioProcessor& p, int note) { return p.keyDown[(size_t) (note - 36)]; }

    // Counts releasing slots too, since they stay active until their ramp ends.
    int activeSlots (const TarvendaleAudioProcessor& p)
    {
        int n = 0;
        for (const auto& slot : p.noteSlots)
            n += slot.active ? 1 : 0;
        return n;
    }

    // A harness in Multi mode ("midiOptions" 0, read at preparation).
    struct MultiHarness : ProcessorHarness
    {
        // Preparation reads the mode, so this call must follow the setting.
        MultiHarness()
        {
            setNormalised (ParameterIds::midiOptions, 0.0f);
            processor.prepareToPlay (44100.0, blockSize);
        }
    };
}

TEST (TarvendaleAudioProcessorMidi, SingleModeNoteTransposesThePitchWheel)
{
    ProcessorHarness h;
    auto& p = h.processor;

    // Note 72 is 12 above note 60, which gives an offset of +12 semitones.
    h.sendMidi ({ MidiMessage::noteOn (1, 72, (juce::uint8) 100) });
    EXPECT_EQ (p.mainWheel.offsetSemitones, 12.0);
    EXPECT_TRUE (keyLit (p, 72));
    EXPECT_TRUE (p.keyboardDirty);
    EXPECT_EQ (p.midiActivity.load(), 1.0f);

    h.sendMidi ({ MidiMessage::noteOff (1, 72) });
    EXPECT_EQ (p.mainWheel.offsetSemitones, 12.0) << "the transposition stays after the note-off";
    EXPECT_FALSE (keyLit (p, 72));

    // Two notes in one block: the later one, 48, wins and gives -12.
    h.sendMidi ({ MidiMessage::noteOn (1, 67, (juce::uint8) 100), MidiMessage::noteOn (1, 48, (juce::uint8) 100) });
    EXPECT_EQ (p.mainWheel.offsetSemitones, -12.0);
    EXPECT_FALSE (keyLit (p, 67)) << "a new note clears the previous note's key at once";
    EXPECT_TRUE (keyLit (p, 48));

    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_EQ (p.mainWheel.offsetSemitones, 0.0);
}

TEST (TarvendaleAudioProcessorMidi, SingleModeNoteMovesTheGoalInTheSameBlock)
{
    ProcessorHarness h;
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.clear();
    juce::MidiBuffer midi;
    // A one-sample block with the note at sample 0 is enough for the glide to start.
    midi.addEvent (MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    h.processor.processBlock (buffer, midi);

    EXPECT_GT (h.processor.mainWheel.slewedGoal, 0.5) << "the wheel starts gliding in this block";
    EXPECT_TRUE (midi.isEmpty()) << "no MIDI leaves the plug-in";
}

TEST (TarvendaleAudioProcessorMidi, VelocityZeroNoteOnIsANoteOffWithoutActivity)
{
    MultiHarness h;
    auto& p = h.processor;
    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    p.midiActivity = 0.0f;

    // Velocity 0 releases the slot as a note-off would, and sets no activity.
    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 0) });
    EXPECT_FALSE (keyLit (p, 64));
    EXPECT_LT (p.noteSlots[0].levelStep, 0.0f);
    EXPECT_EQ (p.midiActivity.load(), 0.0f);

    h.sendMidi ({ MidiMessage::noteOff (1, 64) });
    EXPECT_EQ (p.midiActivity.load(), 0.0f) << "a note-off never sets the activity";
}

TEST (TarvendaleAudioProcessorMidi, MultiModeFillsSlotsAndIgnoresDuplicatesAndTheNinthNote)
{
    MultiHarness h;
    auto& p = h.processor;

    // The same key on another channel counts as a duplicate, so only one slot fills.
    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiMessage::noteOn (2, 60, (juce::uint8) 90) });
    EXPECT_EQ (activeSlots (p), 1) << "a key that already sounds is ignored, on any channel";

    for (int note = 61; note <= 67; ++note)
        h.sendMidi ({ MidiMessage::noteOn (16, note, (juce::uint8) 100) });
    ASSERT_EQ (activeSlots (p), 8);
    // Notes 60 to 67 fill slots in order: voiceIndex i, i semitones from note 60, and key 24 + i
    // (note minus 36).
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (p.noteSlots[(size_t) i].voiceIndex, i);
        EXPECT_EQ (p.noteSlots[(size_t) i].semitones, (float) i);
        EXPECT_EQ (p.noteSlots[(size_t) i].key, 24 + i);
    }

    p.midiActivity = 0.0f;
    h.sendMidi ({ MidiMessage::noteOn (1, 70, (juce::uint8) 100) });
    EXPECT_EQ (activeSlots (p), 8);
    EXPECT_FALSE (keyLit (p, 70)) << "the ninth note gets no key";
    EXPECT_EQ (p.midiActivity.load(), 1.0f) << "but the activity light still flashes";

    // a released slot ends after its ramp; the next note takes the lowest free index
    h.sendMidi ({ MidiMessage::noteOff (1, 62), MidiMessage::noteOff (1, 61) });
    h.run (44100 / 15 + 2);
    EXPECT_FALSE (p.noteSlots[1].active);
    EXPECT_FALSE (p.noteSlots[2].active);
    // Note 80 takes the lowest free slot, 1, at 80 - 60 = 20 semitones.
    h.sendMidi ({ MidiMessage::noteOn (1, 80, (juce::uint8) 100) });
    EXPECT_TRUE (p.noteSlots[1].active);
    EXPECT_EQ (p.noteSlots[1].semitones, 20.0f);
}

TEST (TarvendaleAudioProcessorMidi, MultiModeLevelRampsThroughTheLatency)
{
    MultiHarness h;
    auto& p = h.processor;
    // The slot level steps by 15/44100 per sample, which takes 2940 samples to go from 0 to 1.
    const float step = 15.0f / 44100.0f;
    const int n = h.latency();

    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_FLOAT_EQ (p.noteSlots[0].levelStep, step);
    // The level starts at -step * n (about -0.697 for n = 2048), so it crosses 0 exactly when the
    // delayed audio reaches the output.
    EXPECT_FLOAT_EQ (p.noteSlots[0].level, -step * (float) n);

    h.run (n + 44100 / 15 + 2);
    EXPECT_EQ (p.noteSlots[0].level, 1.0f);
    EXPECT_EQ (p.noteSlots[0].levelStep, 0.0f);

    // pressed again while releasing: ignored, and the key stays dark
    h.sendMidi ({ MidiMessage::noteOff (1, 64) });
    h.run (10);
    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_FALSE (keyLit (p, 64));
    h.run (44100 / 15);
    EXPECT_FALSE (p.noteSlots[0].active);
    EXPECT_FALSE (keyLit (p, 64));
}

TEST (TarvendaleAudioProcessorMidi, NoteOnAndOffInOneBlockEndUnheard)
{
    MultiHarness h;
    auto& p = h.processor;
    // Released in the same block it started, the slot still has a level below zero, so it ends
    // after one sample and is never heard.
    h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100), MidiMessage::noteOff (1, 64) });
    EXPECT_TRUE (p.noteSlots[0].active);
    EXPECT_LT (p.noteSlots[0].levelStep, 0.0f);
    h.run (1);
    EXPECT_FALSE (p.noteSlots[0].active);
}

TEST (TarvendaleAudioProcessorMidi, NotesOutsideTheKeyboardSoundButLightNothing)
{
    MultiHarness h;
    auto& p = h.processor;
    h.sendMidi ({ MidiMessage::noteOn (1, 0, (juce::uint8) 100), MidiMessage::noteOn (1, 127, (juce::uint8) 100) });
    // Notes 0 and 127 still take slots, at -60 and +67 semitones, but fall outside keyDown.
    EXPECT_EQ (p.noteSlots[0].semitones, -60.0f);
    EXPECT_EQ (p.noteSlots[1].semitones, 67.0f);
    for (bool lit : p.keyDown)
        EXPECT_FALSE (lit);
}

TEST (TarvendaleAudioProcessorMidi, PitchBendSetsThePitchWheelParameter)
{
    struct Case
    {
        int value;
        double snap;
        bool shift;
        float expected;
    };
    // Without snapping the parameter is value / 16383. With a snap of 12, 12000 (about 0.7325, or
    // 2.79 twelfths above centre) lands on 2 twelfths, and 4000 (3.07 below) lands on 3.
    const Case cases[] = {
        { 0, 0.0, false, 0.0f },
        { 8192, 0.0, false, 0.5000305f }, // 8192 / 16383: just off centre
        { 16383, 0.0, false, 1.0f },
        { 8192, 12.0, false, 0.5f }, // snapped to whole semitones of the range
        { 12000, 12.0, false, 2.0f / 12.0f + 0.5f },
        { 4000, 12.0, false, 0.5f - 3.0f / 12.0f }, // rounds toward the centre
        { 12000, 12.0, true, 12000.0f / 16383.0f }, // Shift bends freely
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.value << " snap " << c.snap << " shift " << c.shift);
        ProcessorHarness h;
        h.processor.mainSnapValue = c.snap;
        // currentModifiers is global state, so it is reset after the loop so that later tests see
        // no Shift.
        juce::ModifierKeys::currentModifiers = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                       : juce::ModifierKeys();
        h.processor.midiActivity = 0.0f;

        h.sendMidi ({ MidiMessage::pitchWheel (3, c.value) });

        EXPECT_NEAR (h.plain (ParameterIds::mainWheelPar), c.expected, parameterTolerance);
        EXPECT_EQ (h.processor.midiActivity.load(), 1.0f);
        // Until the next block the wheel target still holds the preparation value.
        EXPECT_EQ (h.processor.mainWheel.target, 0.5) << "the wheel takes it from the next block";
        h.run (1);
        EXPECT_NEAR (h.processor.mainWheel.target, c.expected, parameterTolerance);
    }
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

TEST (TarvendaleAudioProcessorMidi, PitchBendIsOneHostGesture)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0, values = 0;
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    };

    ProcessorHarness h;
    GestureCounter counter;
    h.parameter (ParameterIds::mainWheelPar).addListener (&counter);
    h.sendMidi ({ MidiMessage::pitchWheel (1, 100), MidiMessage::pitchWheel (1, 200) });
    h.parameter (ParameterIds::mainWheelPar).removeListener (&counter);

    // Each bend is its own begin/value/end gesture, so two bends give two of each.
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
    EXPECT_EQ (counter.values, 2);
}

// None of these messages may start a note, light a key, set the activity or move the wheel. That
// includes a two-byte note-on and pitch-bend and a short sysex.
TEST (TarvendaleAudioProcessorMidi, OtherMessagesAndSizesAreIgnored)
{
    MultiHarness h;
    auto& p = h.processor;
    p.keyboardDirty = false;

    // A zero-sample buffer, so only the MIDI handling runs.
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (MidiMessage::aftertouchChange (1, 60, 30), 0);
    midi.addEvent (MidiMessage::programChange (1, 5), 0);
    midi.addEvent (MidiMessage::channelPressureChange (1, 64), 0);
    const juce::uint8 truncatedNoteOn[] = { 0x90, 60 };
    midi.addEvent (truncatedNoteOn, 2, 0);
    const juce::uint8 truncatedBend[] = { 0xe0, 0 };
    midi.addEvent (truncatedBend, 2, 0);
    const juce::uint8 sysex[] = { 0xf0, 0x01, 0xf7 };
    midi.addEvent (sysex, 3, 0);
    p.processBlock (buffer, midi);

    EXPECT_EQ (activeSlots (p), 0);
    EXPECT_FALSE (p.keyboardDirty);
    EXPECT_EQ (p.midiActivity.load(), 0.0f);
    EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), 0.5f);
}

TEST (TarvendaleAudioProcessorMidi, NotesShiftTheInputByTheirIntervalFromMiddleC)
{
    // Through the whole chain: MIDI, wheel physics, bank ratios and voices.
    constexpr double rate = 44100.0;
    constexpr double inputHz = 440.0;
    constexpr double pitchCents = 1.0; // the voices deliver the requested ratio within a cent
    constexpr double chordLevelDb = 20.0; // each chord note stands well above the input's own pitch

    struct Case
    {
        const char* what;
        bool multi;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { "single, note 72", false, { 72 } },
        { "single, note 53", false, { 53 } },
        { "multi, chord 64 67 72", true, { 64, 67, 72 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h (rate);
        h.setNormalised (ParameterIds::midiOptions, c.multi ? 0.0f : 1.0f);
        h.processor.prepareToPlay (rate, ProcessorHarness::blockSize);
        for (int note : c.notes)
            h.sendMidi ({ MidiMessage::noteOn (1, note, (juce::uint8) 100) });

        const int seconds = 2;
        const auto out = h.process (signals::sine (seconds * (int) rate, inputHz, rate, 0.3f));
        // The last 16384 samples come after more than a second, when glides and level ramps have
        // ended.
        const int window = 16384;
        const int start = (int) out.size() - window;

        for (int note : c.notes)
        {
            SCOPED_TRACE (note);
            // For example, note 72 expects 440 * 2^(12/12) = 880 Hz, and note 53 expects about
            // 293.7 Hz.
            const double expectedHz = inputHz * std::pow (2.0, (note - 60) / 12.0);
            const double measured = audio::dominantFrequency (out, start, window, expectedHz, rate, 50.0);
            EXPECT_NEAR (audio::cents (measured, expectedHz), 0.0, pitchCents);
            // Only in Multi mode is the input's own 440 Hz expected to stay far below the chord
            // notes.
            if (c.multi)
            {
                EXPECT_GT (audio::toDb (audio::toneLevel (out, start, window, expectedHz, rate) / audio::toneLevel (out, start, window, inputHz, rate)),
                           chordLevelDb);
            }
        }
    }
}
