#include "runtime/huge_page_heap.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/resident_size.h"
#include "tests/support/under_asan.h"

namespace {

// The heap's mappings that carry the huge-page advice ("hg"): their KiB,
// and where the lowest begins.
struct AdvisedHeap {
    size_t kib = 0;
    uintptr_t begin = UINTPTR_MAX;
};

AdvisedHeap advisedHeap() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    size_t size = 0;
    uintptr_t begin = 0;
    AdvisedHeap advised;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
            begin = std::stoull(first, nullptr, 16);
        } else if (inHeap && first == "Size:") {
            fields >> size;
        } else if (inHeap && first == "VmFlags:" && (" " + line + " ").find(" hg ") != std::string::npos) {
            advised.kib += size;
            advised.begin = std::min(advised.begin, begin);
        }
    }
    return advised;
}

size_t advisedHeapKiB() {
    return advisedHeap().kib;
}

// The exit code of `body` run in a child of this process, or -1 when the
// child did not end normally. A reserve held in the test process itself
// would leave its pad's gap in the heap for later tests and repeats.
int exitCodeInAChild(int (*body)()) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

constexpr size_t kLargestReserveKiB = 32 * 1024;
constexpr size_t kHugePageKiB = 2 * 1024;

enum TopOutcome { kTopHolds, kNotAdvised, kNotInTheTop, kBlockNotFromTheTop, kBlockBelowHugePages, kTrimmed };

TopOutcome takeABlockFromTheLargestReserve() {
    constexpr size_t kBlockBytes = size_t{1} << 20;
    // The pad below the reserve takes one to three MiB of it, and whole huge
    // pages only are advised: at most two are lost in all.
    constexpr size_t kLeastKiB = kLargestReserveKiB - 2 * kHugePageKiB;
    HugePageHeapReserve reserve(size_t{64} << 20);
    const AdvisedHeap advised = advisedHeap();
    if (advised.kib < kLeastKiB) return kNotAdvised;
    const size_t freeTop = mallinfo2().keepcost;
    if (freeTop / 1024 < kLeastKiB) return kNotInTheTop;
    void* block = std::malloc(kBlockBytes);
    if (block == nullptr) return kBlockNotFromTheTop;
    std::memset(block, 0x5A, kBlockBytes);
    if (mallinfo2().keepcost > freeTop - kBlockBytes) return kBlockNotFromTheTop;
    if (reinterpret_cast<uintptr_t>(block) < advised.begin) return kBlockBelowHugePages;
    std::free(block);
    if (advisedHeapKiB() < kLeastKiB || mallinfo2().keepcost / 1024 < kLeastKiB) return kTrimmed;
    return kTopHolds;
}

// The reserve is the heap's free top, where the allocator takes blocks on
// its shortest path, and the first block taken lies on its huge pages. At its
// largest, asked for more, it stays below the size at which the allocator
// trims the top, also once a block taken from it is given back.
TEST(HugePageHeapReserve, TheHeapGrowsByTheReserveAdvisedToTakeHugePages) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    EXPECT_EQ(exitCodeInAChild([] { return static_cast<int>(takeABlockFromTheLargestReserve()); }), kTopHolds)
        << "1: not advised, 2: not in the free top, 3: the block did not come from the top, "
           "4: the block lies below the huge pages, 5: trimmed once the block was given back";
}

// A short pad would come from a free block of its size within the heap, not
// from the top, and the build's first blocks would lie below the huge pages:
// in a child, the top begins 64 KiB below a huge page boundary, with a filler
// below it, and a 64 KiB block is free when the reserve is made.
TEST(HugePageHeapReserve, ThePadIsNotTakenFromAFreeBlockWithinTheHeap) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    EXPECT_EQ(exitCodeInAChild([] {
                  constexpr uintptr_t kHugePageBytes = kHugePageKiB * 1024;
                  constexpr uintptr_t kGap = 64 * 1024;
                  // A mapped block given back raises the allocator's mapping
                  // threshold, so that the filler comes from the heap.
                  void* volatile mapped = std::malloc(kHugePageBytes * 2);
                  std::free(mapped);
                  void* const small = std::malloc(kGap - 8);
                  const uintptr_t topBegin = reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
                  const uintptr_t boundary = (topBegin + kGap + kHugePageBytes) & ~(kHugePageBytes - 1);
                  void* volatile filler = std::malloc(boundary - kGap - topBegin - 8);
                  std::free(small);
                  const int outcome = takeABlockFromTheLargestReserve();
                  std::free(filler);
                  return outcome;
              }),
              kTopHolds)
        << "1: not advised, 2: not in the free top, 3: the block did not come from the top, "
           "4: the block lies below the huge pages, 5: trimmed once the block was given back";
}

// The kernel fills in a whole huge page of an advised range where one page of
// it is in use, in the background and at any time: once the build is done,
// no part of the heap keeps the advice. In a child, with a reserve beyond
// what earlier tests left free within the heap, so that the heap grows.
TEST(HugePageHeapReserve, DroppingItWithdrawsTheHugePageAdvice) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    enum Outcome { kWithdrawn, kNeverAdvised, kStillAdvised };
    const int outcome = exitCodeInAChild([] {
        size_t advised = 0;
        {
            HugePageHeapReserve reserve(size_t{64} << 20);
            advised = advisedHeapKiB();
        }
        return static_cast<int>(advised == 0            ? kNeverAdvised
                                : advisedHeapKiB() == 0 ? kWithdrawn
                                                        : kStillAdvised);
    });
    EXPECT_EQ(outcome, kWithdrawn) << "1: never advised, 2: still advised after the drop";
}

// Whether each of two blocks of `blockBytes`, taken and given back one after
// the other, was a mapping of its own (bits 0 and 1), in a child of this
// process that first held and dropped a reserve of `reserveBytes` (none
// for 0). -1 when the child did not end normally.
int mappedBlocksInAChild(size_t reserveBytes, size_t blockBytes) {
    const pid_t child = fork();
    if (child == 0) {
        if (reserveBytes != 0) {
            HugePageHeapReserve reserve(reserveBytes);
        }
        int mapped = 0;
        for (int block = 0; block < 2; ++block) {
            const size_t mappings = mallinfo2().hblks;
            void* taken = std::malloc(blockBytes);
            if (mallinfo2().hblks != mappings) mapped |= 1 << block;
            std::free(taken);
        }
        _exit(mapped);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The allocator raises its mapping threshold to the size of a mapped block
// given back, so that a program reading large blocks over and over maps one
// once; a reserve must not fix the threshold for the rest of the run.
TEST(HugePageHeapReserve, ARepeatedLargeBlockComesFromTheHeapAsWithoutAReserve) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    constexpr size_t kBlockBytes = 256 * 1024;
    const int without = mappedBlocksInAChild(0, kBlockBytes);
    const int with = mappedBlocksInAChild(size_t{64} << 20, kBlockBytes);
    ASSERT_NE(without, -1);
    ASSERT_NE(with, -1);
    constexpr int kSecondMapped = 2;
    EXPECT_EQ(without & kSecondMapped, 0);
    EXPECT_EQ(with & kSecondMapped, without & kSecondMapped);
}

// What a build frees below blocks it keeps stays free within the heap, which
// the allocator does not give back by itself: dropping the reserve gives its
// pages back, so that at rest only what is in use stays resident.
TEST(HugePageHeapReserve, DroppingItGivesBackTheFreePagesWithinTheHeap) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    constexpr size_t kBlocks = 4096, kBlockBytes = 2048;
    constexpr long kFreedKiB = kBlocks * kBlockBytes / 1024;
    const pid_t child = fork();
    if (child == 0) {
        long freedBack = 0;
        {
            HugePageHeapReserve reserve(size_t{16} << 20);
            std::vector<void*> blocks;
            for (size_t i = 0; i < kBlocks; ++i) {
                blocks.push_back(std::malloc(kBlockBytes));
                std::memset(blocks.back(), 0x5A, kBlockBytes);
            }
            // Kept above the freed blocks, as a build's tree is.
            void* volatile kept = std::malloc(64);
            std::memset(kept, 1, 64);
            for (void* block : blocks) std::free(block);
            freedBack = residentKiB();
        }
        freedBack -= residentKiB();
        _exit(freedBack >= kFreedKiB * 3 / 4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "less than 3/4 of " << kFreedKiB << " KiB freed went back";
}

}  // namespace
