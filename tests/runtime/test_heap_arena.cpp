#include "runtime/heap_arena.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/runtime/fixtures/fresh_process.h"
#include "tests/support/resident_size.h"
#include "tests/support/under_asan.h"

namespace {

constexpr long kFreedKiB = 32 * 1024;
constexpr size_t kPieceBytes = 64;

// What a thread of its own takes in small pieces, touches and frees again,
// as the debug server's thread does with a burst of a debugger's messages.
void burstOnAnotherThread() {
    std::thread([] {
        std::vector<void*> pieces(kFreedKiB * 1024 / kPieceBytes);
        for (void*& piece : pieces) {
            piece = std::malloc(kPieceBytes);
            std::memset(piece, 0x5A, kPieceBytes);
        }
        for (void* piece : pieces) std::free(piece);
    }).join();
}

// In a fresh process each: one that started no thread before it shares the
// heap, unless the user chose the number of arenas.
TEST(OneHeapArena, WhatAnotherThreadFreedGoesBackOnATrimUnlessTheUserChoseTheArenas) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no arenas of the C library";
#endif
    struct Case {
        const char* variable;
        bool givenBack;
    };
    for (const Case& c :
         {Case{"PATH=/usr/bin", true}, Case{"MALLOC_ARENA_MAX=4", false},
          Case{"GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2", false}}) {
        SCOPED_TRACE(c.variable);
        EXPECT_IN_FRESH_PROCESS({
            const char* const environment[] = {"HOME=/", c.variable, nullptr};
            shareOneHeapArena(environment);
            const long before = residentKiB();
            ASSERT_GT(before, 0);
            burstOnAnotherThread();
            malloc_trim(0);
            const long kept = residentKiB() - before;
            if (c.givenBack) {
                EXPECT_LT(kept, kFreedKiB / 8) << "KiB resident after the trim";
            } else {
                EXPECT_GT(kept, kFreedKiB / 2) << "KiB resident after the trim";
            }
        });
    }
}

}  // namespace
