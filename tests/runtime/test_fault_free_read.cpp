#include "runtime/fault_free_read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(FaultFreeRead, CopiesMappedBytesAndRefusesUnmappedOnes) {
    const char text[] = "readable";
    char copy[sizeof text] = {};
    EXPECT_EQ(readWithoutFault(text, copy, sizeof text), FaultFreeRead::copied);
    EXPECT_STREQ(copy, text);

    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* guarded = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guarded, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(guarded) + page, page, PROT_NONE), 0);
    // The last byte of the first page is readable, the next is not.
    EXPECT_EQ(readWithoutFault(static_cast<char*>(guarded) + page - 4, copy, 8), FaultFreeRead::unreadable);
    EXPECT_EQ(readWithoutFault(reinterpret_cast<const void*>(0xffff800000001000), copy, 8),
              FaultFreeRead::unreadable);
    munmap(guarded, 2 * page);
}

// Without a descriptor to spare the answer is still about the address, never
// a readable address taken for an unreadable one.
TEST(FaultFreeReadDeathTest, NeedsNoDescriptor) {
    EXPECT_EXIT(
        {
            rlimit none{};
            if (setrlimit(RLIMIT_NOFILE, &none) != 0) std::_Exit(2);
            const char text[] = "readable";
            char copy[sizeof text] = {};
            const FaultFreeRead result = readWithoutFault(text, copy, sizeof text);
            std::_Exit(result == FaultFreeRead::unreadable ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
