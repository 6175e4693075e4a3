// Failures that end the program with one line and status 1: memory that runs
// out, output that does not arrive.
#include "runtime/out_of_memory.h"
#include "runtime/standard_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/under_asan.h"

namespace {

TEST(FailureExitsDeathTest, AFailedAllocationIsOneLineAndStatusOne) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator ends the process itself";
#endif
    EXPECT_EXIT(
        {
            exitWhenOutOfMemory();
            void* volatile kept = ::operator new (size_t{1} << 62);
            static_cast<void>(kept);
        },
        ::testing::ExitedWithCode(1), "^error: out of memory\n$");
}

// Standard output replaced by `path` for the rest of the process.
void redirectStandardOutput(const char* path) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) std::_Exit(2);
    close(fd);
}

TEST(FailureExitsDeathTest, OutputThatDoesNotArriveIsReportedWithItsReason) {
    EXPECT_EXIT(
        {
            redirectStandardOutput("/dev/full");
            std::cout << "a listing\n";
            std::_Exit(standardOutputWritten() ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "^error: cannot write standard output: No space left on device\n$");
    EXPECT_EXIT(
        {
            redirectStandardOutput("/dev/null");
            std::cout << "a listing\n";
            std::printf("and more\n");
            std::_Exit(standardOutputWritten() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
