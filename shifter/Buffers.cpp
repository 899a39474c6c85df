#include "shifter/Buffers.h"

#include <new>

namespace
{
    // 64 bytes: a cache line, and more than the 16 the SSE loads need.
    constexpr std::align_val_t bufferAlignment { 64 };
}

//==============================================================================
// Set-up (may allocate)

void* allocBuffer (int bytes)
{
    const auto size = bytes > 0 ? (std::size_t) bytes : (std::size_t) 1;
    TARVENDALE_BUFFER_HOOK (size);
    return ::operator new (size, bufferAlignment);
}

void freeBlock (void** slot)
{
    if (*slot == nullptr)
        return;

    ::operator delete (*slot, bufferAlignment);
    *slot = nullptr;
}
