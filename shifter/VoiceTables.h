#pragma once

// The tables a ShifterVoice reads but never changes, made once from the frame
// size N and the sample rate: the two windows, the band split, the transient
// thresholds, the envelope smoothing poles and the kernel that reads the input
// between its samples. Built on the message thread
// with the voice; read on the audio thread.

#include "shifter/OwnedBuffer.h"

class VoiceTables
{
public:
    VoiceTables (int frameSize, float sampleRate); // [message]

    VoiceTables (const VoiceTables&) = delete;
    VoiceTables& operator= (const VoiceTables&) = delete;

    const int frameSize; // N, in samples
    const int halfSize; // N / 2: bins per spectrum

    OwnedBuffer<float> analysisWindow; // N: W1, also the low band's synthesis window
    OwnedBuffer<float> highBandWindow; // N: W2, the high band's synthesis window at ratio 1
    OwnedBuffer<float> evenHighBandWindow; // N: W2 whose overlap-add is flat, at every other ratio
    OwnedBuffer<float> bandMask; // N/2: low-band share of each bin, 0 .. 1
    OwnedBuffer<float> transientThreshold; // N/2: growth above which a bin is a transient
    OwnedBuffer<float> smoothingCoefficient; // N/2: pole of the envelope smoothing per bin

    // Below ratio 1 the analysis reads the input between its samples. Row p
    // of readKernel holds the readTaps weights of the samples from 3 before
    // to 4 after the one read from, for a fraction p / readPhases of a
    // sample past it (rows 0 .. readPhases; a fraction takes the nearest
    // row, off by at most 1/1024 sample). A windowed sinc: linear
    // interpolation took 4 .. 7 dB off tones of 16 .. 20 kHz.
    static constexpr int readTaps = 8;
    static constexpr int readPhases = 512;
    OwnedBuffer<float> readKernel; // (readPhases + 1) * readTaps

private:
    void buildThresholds (float sampleRate); // [message]
    void buildBandMask (float sampleRate); // [message]
    void buildSmoothing(); // [message]
    void buildWindows(); // [message]
    void buildHighBandWindow (float* window, double archSpan); // [message]
    void buildReadKernel(); // [message]
};
