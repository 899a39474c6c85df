#include "shifter/DelayLine.h"
#include "shifter/Buffers.h"

#include <algorithm>

namespace
{
    // The ring keeps two floats beyond its length; clearing covers one of them too.
    constexpr int spareFloats = 2;

    // Zeroes the first count + 1 floats of the ring, none when count < 0.
    void clearRing (float* ring, int count)
    {
        if (ring != nullptr && count >= 0)
            std::fill (ring, ring + count + 1, 0.0f);
    }
}

//==============================================================================
// Set-up (may allocate)

DelayLine::DelayLine()
    : buffer (allocArray<float> (defaultLength + spareFloats)), length (defaultLength)
{
    // Cleared here too, so a line stepped before its first resize gives silence
    // rather than whatever the heap held.
    clearRing (buffer, length);
}

DelayLine::~DelayLine()
{
    freeBuffer (&buffer);
}

void DelayLine::resize (int n)
{
    // Allocate before freeing: if the heap is exhausted the old ring stays intact.
    auto* ring = allocArray<float> (std::max (n, 0) + spareFloats);
    freeBuffer (&buffer);
    buffer = ring;
    length = n;
    writePos = 0;
    clearRing (buffer, n);
    lastOut = 0.0f;
}

void DelayLine::clear()
{
    clearRing (buffer, length);
    lastOut = 0.0f;
}
