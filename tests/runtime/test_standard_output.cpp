#include "runtime/standard_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// In a process of its own: the standard streams it closes are its own.
void checkStandIns() {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    holdClosedStandardStreams();
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened <= STDERR_FILENO) std::_Exit(2);
    char byte = 'x';
    // Reads and writes fail as they fail on a closed descriptor.
    if (::write(STDOUT_FILENO, &byte, 1) != -1 || errno != EBADF) std::_Exit(3);
    if (::read(STDIN_FILENO, &byte, 1) != -1 || errno != EBADF) std::_Exit(4);
    std::_Exit(0);
}

TEST(StandardStreams, ClosedOnesGetStandInsThatFailAsClosedOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkStandIns(), testing::ExitedWithCode(0), "");
}

}  // namespace
