#pragma once

// The processor's signal-processing objects: eight shifter voices, one per note
// slot, and the two dry delay lines, one per channel. It picks the frame size N
// from the sample rate, rebuilds the voices at every preparation (host thread,
// never during a block), and turns one input frame into the wet output frame on
// the audio thread: wheel and note semitones become each voice's pitch ratio and
// formant factor, and the running voices are summed.

#include "shifter/DelayLine.h"

#include <array>
#include <memory>

class ShifterVoice;
class TarvendaleAudioProcessor;

class ShifterBank
{
public:
    static constexpr int numVoices = 8;
    static constexpr int maxChannels = 2;

    //==============================================================================
    // Set-up (may allocate)

    explicit ShifterBank (TarvendaleAudioProcessor& owner); // [message]
    ~ShifterBank(); // [message]

    ShifterBank (const ShifterBank&) = delete;
    ShifterBank& operator= (const ShifterBank&) = delete;

    // Picks N from sampleRate, resizes and clears the delay lines, rebuilds the voices.
    void prepare(); // [any thread, never during a block]

    // Clears every voice's signal state.
    void reset(); // [any thread, never during a block]

    // Deletes the voices; the delay lines free their rings with the bank.
    void release(); // [message]

    //==============================================================================
    // Audio thread

    // One sample frame: in and out hold maxChannels floats; numChannels (1 or 2)
    // are processed. A bank that is not prepared gives a silent frame.
    void processFrame (const float* in, float* out, int numChannels); // [audio]

    //==============================================================================
    int blockSize = 0; // N in samples; voice frame size, dry delay and latency
    std::array<std::unique_ptr<ShifterVoice>, numVoices> voices; // voice i serves note slot i
    DelayLine dryDelay[maxChannels]; // dry delay of channel 0 and 1, sized to N by prepare
    float mainSemitones = 0.0f; // pitch wheel output for the current frame
    float timbreSemitones = 0.0f; // timbre wheel output for the current frame
    float sampleRate = 0.0f; // written by prepareToPlay before prepare
    TarvendaleAudioProcessor* processor; // the owner: mode, timbre flag and note slots
    bool prepared = false; // true once prepare has built the voices

private:
    void runVoice (int index, float pitchRatio, float formantFactor, const float* in,
                   float* out, int numChannels, float gain); // [audio]
};
