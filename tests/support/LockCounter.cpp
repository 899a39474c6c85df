/*
 * Replaces four pthread entry points for the whole program so that each call made while a
 * LockCounter::Scope is open on the calling thread adds to a per-thread tally, then hands the call
 * to the next definition the dynamic linker finds. The flag and both tallies are thread-local, so
 * calls on other threads never change a scope's figures.
 */
#include "support/LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>

namespace
{
    thread_local bool counting = false;
    thread_local std::size_t lockCount = 0;
    thread_local std::size_t waitCount = 0;

    // The C library's own function of the same name, looked up on first use.
    // No function-local static: its guard could itself lock. Two threads that
    // race here store the same pointer.
    template <typename Function>
    Function next (Function& cached, const char* name)
    {
        // A null cache means not yet looked up; RTLD_NEXT skips this file's definitions, so the
        // lookup cannot find the wrapper itself and recurse.
        if (cached == nullptr)
            cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        return cached;
    }

    using LockFunction = int (*) (pthread_mutex_t*);
    using WaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*);
    using TimedWaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);

    LockFunction realLock = nullptr;
    LockFunction realTryLock = nullptr;
    WaitFunction realWait = nullptr;
    TimedWaitFunction realTimedWait = nullptr;
}

LockCounter::Scope::Scope()
{
    // Zeroed before counting is switched on, so a scope never reports calls left over from an
    // earlier one.
    lockCount = 0;
    waitCount = 0;
    counting = true;
}

LockCounter::Scope::~Scope() { counting = false; }

std::size_t LockCounter::Scope::locks() const { return lockCount; }
std::size_t LockCounter::Scope::waits() const { return waitCount; }

//==============================================================================
// The interposed functions: count, then forward.

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // The lookup runs before the flag test, so the first call resolves the real function whether
    // or not a scope is open.
    const auto real = next (realLock, "pthread_mutex_lock");
    if (counting)
        ++lockCount;
    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    const auto real = next (realTryLock, "pthread_mutex_trylock");
    // Counted before forwarding, so a try-lock counts as a lock whether or not it gets the mutex.
    if (counting)
        ++lockCount;
    return real (mutex);
}

extern "C" int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    const auto real = next (realWait, "pthread_cond_wait");
    if (counting)
        ++waitCount;
    return real (condition, mutex);
}

extern "C" int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* time)
{
    const auto real = next (realTimedWait, "pthread_cond_timedwait");
    // A timed wait adds to the same tally as a plain wait, and counts once even when it times out.
    if (counting)
        ++waitCount;
    return real (condition, mutex, time);
}
