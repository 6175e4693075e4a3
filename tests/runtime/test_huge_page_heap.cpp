#include "runtime/huge_page_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// clang names AddressSanitizer through __has_feature, gcc through a macro.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZRK_HEAP_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZRK_HEAP_UNDER_ASAN 1
#endif

namespace {

// KiB of the heap's mappings that carry the huge-page advice ("hg").
size_t advisedHeapKiB() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    size_t size = 0, advised = 0;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        } else if (inHeap && first == "Size:") {
            fields >> size;
        } else if (inHeap && first == "VmFlags:" && (" " + line + " ").find(" hg ") != std::string::npos) {
            advised += size;
        }
    }
    return advised;
}

TEST(HugePageHeapReserve, TheHeapGrowsByTheReserveAdvisedToTakeHugePages) {
#if defined(ZRK_HEAP_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library";
#endif
    constexpr size_t kReserveKiB = 16 * 1024;
    constexpr size_t kHugePageKiB = 2 * 1024;
    HugePageHeapReserve reserve(kReserveKiB * 1024);
    // Whole huge pages only: at most one is lost at each end to alignment.
    EXPECT_GE(advisedHeapKiB(), kReserveKiB - 2 * kHugePageKiB);
    void* block = std::malloc(1 << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 1 << 20);
    std::free(block);
}

}  // namespace
