#pragma once

// Counts mutex locks and condition waits made by the current thread while a
// scope is open. The test program interposes pthread_mutex_lock,
// pthread_mutex_trylock, pthread_cond_wait and pthread_cond_timedwait
// (LockCounter.cpp) and forwards each to the C library, so every lock taken by
// the program's own code or by JUCE (CriticalSection, WaitableEvent, std::mutex)
// is seen. Other threads are not counted.

#include <cstddef>

class LockCounter
{
public:
    // Opens a counting scope on this thread; scopes do not nest.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        std::size_t locks() const; // mutex locks and try-locks
        std::size_t waits() const; // condition-variable waits
    };
};
