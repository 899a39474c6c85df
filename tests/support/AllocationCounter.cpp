/*
 * Replaces the global operator new and delete so that every allocation made through them passes
 * through a per-thread counter. Scope's constructor zeroes this thread's counts and turns counting
 * on; its destructor turns it off. All state is thread_local, so allocations on other threads are
 * never counted. Every delete form releases with std::free, which matches both malloc and
 * posix_memalign.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Off until a Scope opens, so allocations outside any scope leave the counts untouched.
    thread_local bool counting = false;
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t allocatedBytes = 0;

    void* allocate (std::size_t size, std::size_t alignment)
    {
        // Counted before a zero size is raised to one, so new of zero bytes counts as one
        // allocation of zero bytes.
        AllocationCounter::noteAllocation (size);
        if (size == 0)
            size = 1;

        void* block = nullptr;
        // Plain new passes alignment 0 and takes the malloc path; only over-aligned requests use
        // posix_memalign.
        if (alignment <= alignof (std::max_align_t))
            block = std::malloc (size);
        else if (posix_memalign (&block, alignment, size) != 0)
            block = nullptr;

        // The nothrow forms below catch this and return null instead.
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
}

// A nested scope would reset these counts and, when it closes, stop the outer scope's counting.
AllocationCounter::Scope::Scope()
{
    allocationCount = 0;
    allocatedBytes = 0;
    counting = true;
}

AllocationCounter::Scope::~Scope() { counting = false; }

std::size_t AllocationCounter::Scope::allocations() const { return allocationCount; }
std::size_t AllocationCounter::Scope::bytes() const { return allocatedBytes; }

void AllocationCounter::noteAllocation (std::size_t bytes)
{
    if (counting)
    {
        ++allocationCount;
        allocatedBytes += bytes;
    }
}

//==============================================================================
// The replaced global allocation functions.

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate (size, (std::size_t) alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocate (size, (std::size_t) alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
