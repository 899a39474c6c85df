// TarvendaleAudioProcessor: MIDI notes, note slots and pitch-bend. Everything
// here runs on the audio thread, before the samples of the block.

#include "processor/TarvendaleAudioProcessor.h"

#include <cmath>

namespace
{
    // Note slots: attack and release ramps of 1/15 s.
    constexpr float rampsPerSecond = 15.0f;

    // Notes transpose by their distance from middle C (note 60 = key 24).
    constexpr int middleCKey = 24;

    // 14-bit pitch-bend: 0 .. 16383, divided by 16383 so both ends reach 0 and 1.
    constexpr double pitchBendMaximum = 16383.0;
    constexpr int pitchBendMsbWeight = 128;

    bool isKeyOnDisplay (int key) { return key >= 0 && key < TarvendaleAudioProcessor::numKeys; }
}

//==============================================================================
// Audio thread

void TarvendaleAudioProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    if (message.isNoteOn (false))
    {
        noteOn (message.getNoteNumber(), message.getVelocity());
        midiActivity.store (1.0f);
    }

    if (message.isNoteOff (true))
    {
        noteOff (message.getNoteNumber());
    }
    else if (message.isPitchWheel())
    {
        const auto* data = message.getRawData();
        handlePitchBend (data[1] + pitchBendMsbWeight * data[2]);
        midiActivity.store (1.0f);
    }
}

void TarvendaleAudioProcessor::noteOn (int noteNumber, int velocity)
{
    if (velocity == 0)
    {
        noteOff (noteNumber);
        return;
    }

    const int key = noteNumber - lowestKeyNote;
    const auto semitones = (float) (key - middleCKey);
    int slotIndex = 0;

    if (midiSingle)
    {
        // One transposition at a time: the previous note's key goes dark at once.
        if (isKeyOnDisplay (noteSlots[0].key))
            keyDown[(size_t) noteSlots[0].key] = false;

        mainWheel.offsetSemitones = semitones;
    }
    else
    {
        for (const auto& slot : noteSlots)
            if (slot.active && slot.key == key)
                return;

        slotIndex = -1;
        for (int i = 0; i < numNoteSlots && slotIndex < 0; ++i)
            if (! noteSlots[(size_t) i].active)
                slotIndex = i;

        if (slotIndex < 0)
            return;
    }

    // The level starts N samples below 0 so the voice is heard only once its
    // latency has passed, then rises to 1 in 1/15 s.
    auto& slot = noteSlots[(size_t) slotIndex];
    slot.active = true;
    slot.voiceIndex = slotIndex;
    slot.key = key;
    slot.semitones = semitones;
    slot.levelStep = rampsPerSecond / sampleRate;
    slot.level = -slot.levelStep * (float) frameSize;

    if (isKeyOnDisplay (key))
        keyDown[(size_t) key] = true;
    keyboardDirty = true;
}

void TarvendaleAudioProcessor::noteOff (int noteNumber)
{
    const int key = noteNumber - lowestKeyNote;

    for (auto& slot : noteSlots)
    {
        if (slot.key != key)
            continue;

        slot.levelStep = -rampsPerSecond / sampleRate;
        if (isKeyOnDisplay (key))
            keyDown[(size_t) key] = false;
    }

    keyboardDirty = true;
}

void TarvendaleAudioProcessor::handlePitchBend (int value)
{
    double bend = value * (1.0 / pitchBendMaximum);

    // Snapping quantises to whole semitones of the pitch range, toward the
    // centre; holding Shift (as last seen by the message thread) bends freely.
    const double snap = mainSnapValue;
    if (snap > 0.0 && ! juce::ModifierKeys::currentModifiers.isShiftDown())
        bend = std::trunc ((bend - 0.5) * snap) / snap + 0.5;

    // Notifies the host and the parameter's listeners from this thread; the wheel
    // takes the new setting at the next block.
    auto* parameter = raw.mainWheelParameter;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost ((float) bend);
    parameter->endChangeGesture();
}
