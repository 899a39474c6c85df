#pragma once

// The tables a ShifterVoice reads but never changes, made once from the frame
// size N and the sample rate: the two windows, the band split, the transient
// thresholds and the envelope smoothing poles. Built on the message thread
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

private:
    void buildThresholds (float sampleRate); // [message]
    void buildBandMask (float sampleRate); // [message]
    void buildSmoothing(); // [message]
    void buildWindows(); // [message]
    void buildHighBandWindow (float* window, double archSpan); // [message]
};
