#pragma once

// A block of `count` elements of T taken through the shifter's allocate/free
// pair (Buffers.h) and given back when the owner goes: the shifter's classes
// hold their buffers in these, so a constructor that throws half-way leaks
// nothing. Reads as a plain pointer. Built and destroyed on the message
// thread; the audio thread only reads and writes the elements.

#include "shifter/Buffers.h"

template <typename T>
class OwnedBuffer
{
public:
    explicit OwnedBuffer (int count) : data (allocArray<T> (count)) {} // [message]
    ~OwnedBuffer() { freeBuffer (&data); } // [message]

    OwnedBuffer (const OwnedBuffer&) = delete;
    OwnedBuffer& operator= (const OwnedBuffer&) = delete;

    operator T*() const { return data; }

private:
    T* data = nullptr;
};
