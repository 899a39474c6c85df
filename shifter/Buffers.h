#pragma once

// The one allocate/free pair through which every buffer of the shifter goes.
// Called only from constructors and the preparation path, never on the audio
// thread. A test program may define TARVENDALE_BUFFER_HOOK(bytes) to watch every
// allocation; it is empty otherwise.

#ifndef TARVENDALE_BUFFER_HOOK
#define TARVENDALE_BUFFER_HOOK(bytes)
#endif

// A plain heap block of `bytes` bytes, contents undefined, aligned for the
// four-wide loops. Throws std::bad_alloc when the heap is exhausted.
void* allocBuffer (int bytes);

// Frees the block in *slot, if any, and sets *slot to null; freeing twice is harmless.
void freeBlock (void** slot);

template <typename T>
void freeBuffer (T** slot)
{
    void* block = *slot;
    freeBlock (&block);
    *slot = nullptr;
}

// Typed convenience: `count` elements of T.
template <typename T>
T* allocArray (int count)
{
    return static_cast<T*> (allocBuffer (count * (int) sizeof (T)));
}
