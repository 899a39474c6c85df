// The MIDI mode as "midiOptions" sets it, and note releases that reach the
// processor while the host bypasses it.

#include "processor/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using juce::MidiMessage;

    constexpr double rate = 44100.0;

    // Long enough for a release ramp of 1/15 s to end.
    constexpr int afterRelease = (int) rate / 15 + 64;

    bool allZero (const std::vector<float>& x)
    {
        return std::all_of (x.begin(), x.end(), [] (float v)
                            { return v == 0.0f; });
    }
}

TEST (TarvendaleAudioProcessorMode, AnyMidiOptionsValueButZeroIsSingleMode)
{
    // Read at preparation and when a restored state is taken; only exactly 0
    // is Multi.
    struct Case
    {
        float value;
        bool single;
    };
    const Case cases[] = {
        { 0.0f, false },
        { std::numeric_limits<float>::min(), true },
        { 1e-6f, true },
        { 0.25f, true },
        { std::nextafter (0.5f, 0.0f), true },
        { 0.5f, true },
        { std::nextafter (0.5f, 1.0f), true },
        { 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "midiOptions " << c.value);

        // the opposite mode first, so each way has something to change
        ProcessorHarness prepared (rate);
        prepared.processor.midiSingle = ! c.single;
        prepared.setNormalised (ParameterIds::midiOptions, c.value);
        ASSERT_EQ (prepared.plain (ParameterIds::midiOptions), c.value) << "the parameter holds the value unchanged";
        prepared.processor.prepareToPlay (rate, ProcessorHarness::blockSize);
        EXPECT_EQ ((bool) prepared.processor.midiSingle, c.single) << "at preparation";

        juce::MemoryBlock state;
        prepared.processor.getStateInformation (state);
        ProcessorHarness restored (rate);
        restored.processor.midiSingle = ! c.single;
        restored.processor.setStateInformation (state.getData(), (int) state.getSize());
        restored.sendMidi ({}); // the audio thread takes a restored state at its next block
        EXPECT_EQ ((bool) restored.processor.midiSingle, c.single) << "at a state restore";

        // and the mode is what a note does: a Single-mode note transposes the
        // pitch wheel, a Multi-mode note takes a slot and leaves the wheel alone
        restored.sendMidi ({ MidiMessage::noteOn (1, 67, (juce::uint8) 100) });
        EXPECT_EQ (restored.processor.mainWheel.offsetSemitones, c.single ? 7.0 : 0.0);
    }
}

TEST (TarvendaleAudioProcessorMode, ReleasesArrivingWhileBypassedEndTheirNotes)
{
    // A held Multi-mode note, then a bypassed block that releases it: by a
    // note-off, or by a note-on of velocity 0, which means the same. Back from
    // the bypass the voice ramps out and stays silent; a still-held note sounds.
    struct Case
    {
        const char* what;
        MidiMessage release;
        bool released;
    };
    const Case cases[] = {
        { "note-off", MidiMessage::noteOff (1, 64), true },
        { "note-off with velocity", MidiMessage::noteOff (3, 64, (juce::uint8) 90), true },
        { "velocity-0 note-on", MidiMessage::noteOn (1, 64, (juce::uint8) 0), true },
        { "velocity-0 note-on, channel 16", MidiMessage::noteOn (16, 64, (juce::uint8) 0), true },
        { "another key's velocity-0 note-on", MidiMessage::noteOn (1, 65, (juce::uint8) 0), false },
        { "a note-on", MidiMessage::noteOn (1, 64, (juce::uint8) 1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h (rate);
        auto& p = h.processor;
        h.setNormalised (ParameterIds::midiOptions, 0.0f);
        p.prepareToPlay (rate, ProcessorHarness::blockSize);
        h.sendMidi ({ MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
        h.process (signals::sine ((int) rate / 2, 440.0, rate));
        ASSERT_EQ (p.noteSlots[0].level, 1.0f);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (c.release, 100);
        p.processBlockBypassed (buffer, midi);
        EXPECT_EQ (p.keyDown[64 - 36], ! c.released);

        h.process (signals::sine (afterRelease, 440.0, rate));
        EXPECT_EQ (p.noteSlots[0].active, ! c.released);
        const auto after = h.process (signals::sine (4096, 440.0, rate));
        EXPECT_EQ (allZero (after), c.released);
    }
}
