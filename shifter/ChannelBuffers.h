#pragma once

// One OwnedBuffer of `count` elements for each channel a voice can serve:
// buffer[ch] reads as that channel's plain pointer.

#include "shifter/OwnedBuffer.h"

template <typename T>
class ChannelBuffers
{
public:
    static constexpr int channels = 2;

    explicit ChannelBuffers (int count) // [message]
        : buffers { OwnedBuffer<T> (count), OwnedBuffer<T> (count) }
    {
    }

    T* operator[] (int channel) const { return buffers[channel]; }

private:
    OwnedBuffer<T> buffers[channels];
};
