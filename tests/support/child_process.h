#pragma once
// A test body run in a child process of its own, for a body that leaves
// process-wide state behind (the shutdown signal, which is never lowered).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace zrk_test {

[[noreturn]] inline void runAndExit(const std::function<void()>& body) {
    body();
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    std::exit(result.Failed() ? 1 : 0);
}

// Runs body in a child process, which passes when body's expectations hold
// (the parent's report shows the child's failures). The child runs the test
// afresh from its start, so a body may use the threads and simulation its
// fixture made.
inline void inChildProcess(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runAndExit(body), ::testing::ExitedWithCode(0), "");
}

}  // namespace zrk_test
