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
// heap, unless the user chose a number of arenas the C library takes.
TEST(OneHeapArena, WhatAnotherThreadFreedGoesBackOnATrimUnlessTheUserChoseTheArenas) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no arenas of the C library";
#endif
    const char* const tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr ||
        (tunables != nullptr && std::strstr(tunables, "arena_max"))) {
        GTEST_SKIP() << "this environment sets the number of arenas, which the rows the user chose need at "
                        "the C library's default";
    }
    struct Case {
        const char* variable;
        bool givenBack;
    };
    const Case cases[] = {
        {"PATH=/usr/bin", true},
        {"MALLOC_ARENA_MAX=4", false},
        {"MALLOC_ARENA_MAX=0x4", false},
        {"GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2", false},
        // Values and names the C library does not take as a number of arenas.
        {"MALLOC_ARENA_MAX=", true},
        {"MALLOC_ARENA_MAX=0", true},
        {"MALLOC_ARENA_MAX=many", true},
        {"MALLOC_ARENA_MAX_X=2", true},
        {"GLIBC_TUNABLES=glibc.malloc.arena_max=0", true},
        {"GLIBC_TUNABLES=glibc.malloc.arena_maxx=3", true},
        {"GLIBC_TUNABLES=xglibc.malloc.arena_max=3", true},
    };
    for (const Case& c : cases) {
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
