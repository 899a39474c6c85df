#pragma once

// Counts heap allocations made by the current thread while a scope is open.
// The test program replaces the global operator new (AllocationCounter.cpp), so
// every allocation through new, std containers and JUCE's HeapBlock is seen;
// the shifter's allocBuffer goes through operator new too. Other threads (JUCE's
// message thread, a host's worker) are not counted.

#include <cstddef>

class AllocationCounter
{
public:
    //==============================================================================
    // Opens a counting scope on this thread; scopes do not nest.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        // Allocations made by this thread since the scope opened.
        std::size_t allocations() const;
        std::size_t bytes() const;
    };

    // Called by the replaced operator new.
    static void noteAllocation (std::size_t bytes);
};
