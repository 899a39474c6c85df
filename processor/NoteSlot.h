#pragma once

// One of the processor's eight MIDI note voices. Written by the MIDI handling
// and the per-sample level ramp, read by the ShifterBank; all on the audio
// thread (preparation clears the slots while no block runs).

struct NoteSlot
{
    // A key that no MIDI note maps to (keys run from -36 to 91), so a fresh slot
    // never matches a note-off.
    static constexpr int noKey = -1000;

    bool active = false; // sounding or releasing: its voice runs in Multi mode
    int voiceIndex = 0; // the bank voice it drives, always the slot's own index
    float level = 0.0f; // voice gain; the bank applies max (level, 0)
    float levelStep = 0.0f; // per-sample change of level: +15/sr attack, -15/sr release, 0 at rest
    int key = noKey; // MIDI note number - 36
    float semitones = 0.0f; // MIDI note number - 60: the slot's transposition
};
