/*
 * Checks that readWholeFile returns a regular file's bytes up to a limit, or else a failure kind
 * with a reason. Files made here and special files of Linux provide the cases.
 */
#include "runtime/whole_file.h"
#include "tests/support/scratch_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using Failure = glr::WholeFile::Failure;

std::string madeFile(const std::string& name, const std::string& content) {
    const std::string path = zrk_test::scratchPath(name);
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the path is returned.
    std::ofstream(path) << content;
    return path;
}

// Each case at once: nothing waits or reads for ever.
TEST(WholeFile, ReadsARegularFileUpToItsBound) {
    const std::string eight = madeFile("whole_file_eight", "12345678");
    struct Case {
        std::string path;
        size_t limit;
        Failure failure;
        const char* reason;
    };
    // The limit is inclusive: eight bytes pass with 8 and fail with 7.
    const Case cases[] = {
        {eight, 8, Failure::none, ""},
        {eight, 7, Failure::size, "larger than 7 bytes"},
        {::testing::TempDir(), 100, Failure::open, "not a regular file"},
        {"/dev/zero", 100, Failure::open, "not a regular file"},
        {::testing::TempDir() + "whole_file_missing", 100, Failure::open, "No such file or directory"},
        // A regular file that cannot be read.
        {"/proc/self/mem", 100, Failure::read, "Input/output error"},
        // Size 0 in its status, bytes when read: read to the bound.
        {"/proc/self/status", 10, Failure::size, "larger than 10 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const glr::WholeFile file = glr::readWholeFile(c.path, c.limit);
        EXPECT_EQ(file.failure, c.failure);
        EXPECT_EQ(file.reason, c.reason);
        // A failure gives no bytes, not even those read before the limit was passed.
        EXPECT_EQ(file.bytes, c.failure == Failure::none ? "12345678" : "");
    }
    EXPECT_EQ(glr::readWholeFile("/proc/self/status", 1 << 20).bytes.compare(0, 5, "Name:"), 0);
}

}  // namespace
