/*
 * Checks that allocArray makes one 16-byte-aligned allocation and that freeBuffer sets the pointer
 * to null, so a second call sees null.
 */
#include "shifter/Buffers.h"
#include "support/AllocationCounter.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST (Buffers, AllocatesAlignedBlocksAndFreesSafelyTwice)
{
    AllocationCounter::Scope scope;
    auto* block = allocArray<float> (1027);
    EXPECT_EQ (scope.allocations(), 1u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % 16, 0u);

    freeBuffer (&block);
    EXPECT_EQ (block, nullptr);
    freeBuffer (&block);
    EXPECT_EQ (block, nullptr);
}
