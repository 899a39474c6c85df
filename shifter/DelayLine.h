#pragma once

// A fixed-length ring of floats that delays one channel's dry signal by exactly
// its length in samples, so it lines up with the shifter's output. Resized and
// cleared while the host prepares the plug-in; stepped on the audio thread.
//
// Each step reads the oldest sample at writePos and then overwrites it with the
// newest: with length n, a sample given at step t comes back at step t + n.

struct DelayLine
{
    //==============================================================================
    // Set-up (may allocate)

    // A ring of defaultLength samples, already cleared.
    DelayLine(); // [message]
    ~DelayLine(); // [message]

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    // Discards every stored sample and makes the delay n samples, restarting at 0.
    void resize (int n); // [message]

    // Silences the ring; the position stays where it is.
    void clear(); // [message]

    //==============================================================================
    // Audio thread

    // One step: returns the sample given `length` steps ago and stores `input`.
    float process (float input) // [audio]
    {
        lastOut = buffer[writePos];
        buffer[writePos] = input;
        if (++writePos == length)
            writePos = 0;
        return lastOut;
    }

    //==============================================================================
    // The frame size of the largest shifter setting (8192 samples, above 96 kHz).
    static constexpr int defaultLength = 8192;

    float lastOut = 0.0f; // the sample that left the ring at the last step
    float* buffer = nullptr; // length + 2 floats; the two spare ones are never read
    int length = 0; // ring length = delay, in samples
    int writePos = 0; // index the next step reads and then overwrites, 0 .. length - 1
};
