// A failed allocation anywhere in the bank's construction leaves nothing
// behind. The test program's operator new counts live blocks and can be told
// to fail after a number of allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "dma/regs/register_bank.h"

namespace {

long gLiveBlocks = 0;
long gAllocations = 0;
long gFailAt = -1;  // the allocation (counted from 0) that fails; -1: none

}  // namespace

void* operator new(std::size_t size) {
    if (gFailAt >= 0 && gAllocations == gFailAt) throw std::bad_alloc();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++gAllocations;
    ++gLiveBlocks;
    return block;
}

// The blocks come from malloc in the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    --gLiveBlocks;
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

long allocationsOfOneBank() {
    const long before = gAllocations;
    { UvoDmacRegs bank; }
    return gAllocations - before;
}

TEST(RegisterBankAllocationTest, AFailedAllocationLeavesNothingBehind) {
    const long total = allocationsOfOneBank();
    ASSERT_GT(total, 693);
    for (const long failing : {0L, 1L, 2L, 693L, total / 2, total - 1}) {
        const long live = gLiveBlocks;
        gFailAt = gAllocations + failing;
        EXPECT_THROW({ UvoDmacRegs bank; }, std::bad_alloc) << "allocation " << failing;
        gFailAt = -1;
        EXPECT_EQ(gLiveBlocks, live) << "allocation " << failing;
    }
}

}  // namespace
