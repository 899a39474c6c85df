#pragma once

// The processor's shifter voices, one per note slot. It picks the frame size N
// from the sample rate and rebuilds the voices at every preparation (host
// thread, never during a block); on the audio thread it turns a run of input
// frames into wet output frames: the wheel and note semitones of the call's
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

    // The most frames one processBlock call takes; longer host blocks are cut.
    static constexpr int maxBlockFrames = 256;

    // What one processBlock call needs from the processor, for its numFrames frames.
    struct BlockControls
    {
        bool single = true; // Single mode: voice 0 alone, slot 0's transposition, no level
        bool timbreActive = false; // the formant factor applies; else it is exactly 1
        const float* mainSemitones = nullptr; // the pitch wheel's output, per frame
        const float* timbreSemitones = nullptr; // the timbre wheel's output, per frame
        const std::array<NoteSlot, numVoices>* slots = nullptr; // each slot's transposition and voice
        // Multi mode: how many frames from the first slot i sounds for (its
        // voice runs for those alone), and its level at each of them.
        std::array<int, numVoices> framesSounding {};
        std::array<const float*, numVoices> levels {};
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

    // numFrames (at most maxBlockFrames) frames: in and out hold maxChannels
    // channels of numFrames samples; numChannels (1 or 2) are processed, the
    // others of out are silent. A bank that is not prepared gives silence.
    void processBlock (const BlockControls& controls, const float* const* in, float* const* out,
                       int numChannels, int numFrames); // [audio]

    //==============================================================================
    bool isPrepared() const { return prepared; } // [any thread]

private:
    void findRatios (float noteSemitones, const BlockControls& controls, int numFrames, bool wheelsRest); // [audio]
    void runVoice (ShifterVoice& voice, const float* const* in, float* const* out, int numChannels,
                   int numFrames, const float* gains); // [audio]

    std::array<std::unique_ptr<ShifterVoice>, numVoices> voices; // voice i serves note slot i
    bool prepared = false; // true once prepare has built the voices

    // The voice being run: its ratios and its output, per frame.
    std::array<float, maxBlockFrames> pitchRatios {};
    std::array<float, maxBlockFrames> formantFactors {};
    std::array<std::array<float, maxBlockFrames>, maxChannels> voiceFrames {};
};
