#pragma once

// A value that the audio thread and the message thread (or a host thread) both
// touch, where each access stands alone and nothing else is ordered by it: a
// flag, a level, a coefficient, a display position. Every load and store is a
// relaxed atomic, so neither thread ever sees a torn value and neither waits.
// It reads and assigns like the plain value, so callers stay plain arithmetic;
// a read-modify-write of a field with two writers goes through exchange or
// compareExchange.

#include <atomic>

template <typename Value>
class RelaxedAtomic
{
public:
    static_assert (std::atomic<Value>::is_always_lock_free, "the audio thread must never wait");

    RelaxedAtomic (Value initial = Value {}) noexcept : value (initial) {}

    // Copies take a snapshot (tests compare a wheel before and after).
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (Value newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator Value() const noexcept { return load(); } // [any thread]

    Value load() const noexcept { return value.load (std::memory_order_relaxed); } // [any thread]
    void store (Value newValue) noexcept { value.store (newValue, std::memory_order_relaxed); } // [any thread]
    Value exchange (Value newValue) noexcept { return value.exchange (newValue, std::memory_order_relaxed); } // [any thread]

    // Stores `desired` only if the value is still `expected`; otherwise loads
    // the value into `expected` and returns false.
    bool compareExchange (Value& expected, Value desired) noexcept // [any thread]
    {
        return value.compare_exchange_strong (expected, desired, std::memory_order_relaxed);
    }

private:
    std::atomic<Value> value;
};
