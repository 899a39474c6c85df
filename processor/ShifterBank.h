#pragma once

// The processor's shifter voices, one per note slot. It picks the frame size N
// from the sample rate and rebuilds the voices at every preparation (host
// thread, never during a block); on the audio thread it turns one input frame
// into the wet output frame: the wheel and note semitones of the call's
// controls become each voice's pitch ratio and formant factor, and the running
// voices are summed. It knows nothing of its owner: everything it needs comes
// with the call.

#include "processor/NoteSlot.h"

#include <array>
#include <memory>

class ShifterVoice;

class ShifterBank
{
public:
    static constexpr int numVoices = 8;
    static constexpr int maxChannels = 2;

    // What one call of processFrame needs from the processor.
    struct Controls
    {
        bool single = true; // Single mode: voice 0 alone, slot 0's transposition, no level
        float mainSemitones = 0.0f; // the pitch wheel's output
        float timbreSemitones = 0.0f; // the timbre wheel's output
        bool timbreActive = false; // the formant factor applies; else it is exactly 1
        const std::array<NoteSlot, numVoices>* slots = nullptr; // the note slots, never null
    };

    //==============================================================================
    // Set-up (may allocate)

    ShifterBank(); // [message]
    ~ShifterBank(); // [message]

    ShifterBank (const ShifterBank&) = delete;
    ShifterBank& operator= (const ShifterBank&) = delete;

    // Picks N from sampleRate (Hz) and rebuilds the voices for it; returns N,
    // the voices' latency in samples.
    int prepare (float sampleRate); // [any thread, never during a block]

    // Clears every voice's signal state.
    void reset(); // [any thread, never during a block]

    // Deletes the voices: the bank is unprepared until the next prepare.
    void release(); // [any thread, never during a block]

    //==============================================================================
    // Audio thread

    // One sample frame: in and out hold maxChannels floats; numChannels (1 or 2)
    // are processed. A bank that is not prepared gives a silent frame.
    void processFrame (const Controls& controls, const float* in, float* out, int numChannels); // [audio]

    //==============================================================================
    bool isPrepared() const { return prepared; } // [any thread]

private:
    void runVoice (int index, float pitchRatio, float formantFactor, const float* in,
                   float* out, int numChannels, float gain); // [audio]

    std::array<std::unique_ptr<ShifterVoice>, numVoices> voices; // voice i serves note slot i
    bool prepared = false; // true once prepare has built the voices
};
