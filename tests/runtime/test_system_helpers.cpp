/*
 * Checks small wrappers around system calls against the running system itself, so expectations are
 * bounds or comparisons where the machine decides the value. The cases share no state and can run
 * in any order.
 */
#include "runtime/system_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// Linux holds 15 characters and a terminator, and pthread_setname_np refuses a longer name
// outright, so the 16 characters given must be cut first. A worker is renamed to leave the test
// thread's name alone.
TEST(SystemHelpers, ThreadNamesAreCutToFifteenCharacters) {
    std::thread worker([] {
        setThreadName(nullptr, "GLW ActiveObject");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        EXPECT_STREQ(name, "GLW ActiveObjec");
    });
    worker.join();
}

TEST(SystemHelpers, BaseNameTakesTheLastComponent) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"/usr/lib/libx.so", "libx.so"},
        {"C:\\dir\\file.txt", "file.txt"},
        {"plain", "plain"},
        {"dir/", ""},
        {"a\\b/c", "c"},
    };
    for (const auto& c : cases) EXPECT_EQ(baseName(c.path), c.base) << c.path;
}

// The byte is written while the page is still writable; after protectPages a write would fault,
// and reading it back shows that the contents survived.
TEST(SystemHelpers, PagesAreMappedWithTheRequestedKind) {
    const size_t length = pageSize();
    auto* p = static_cast<char*>(allocatePages(length, kPagesReadWrite));
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    EXPECT_TRUE(protectPages(p, length, kPagesRead));
    EXPECT_EQ(p[0], 'x');
    EXPECT_TRUE(advisePages(p, length, true));
    EXPECT_TRUE(freePages(p, length));
}

TEST(SystemHelpers, ProcessFacts) {
    EXPECT_GE(processorCount(), 1u);
    EXPECT_GT(physicalMemorySize(), static_cast<uint64_t>(pageSize()));
    EXPECT_EQ(currentProcessId(), getpid());
    EXPECT_TRUE(fileExists("/proc/self"));
    EXPECT_FALSE(fileExists("/nonexistent/zrk"));
    const auto start = std::chrono::steady_clock::now();
    // Sleeps 20 ms but asks for 19, which leaves a millisecond for rounding.
    sleepMicroseconds(20000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
}

TEST(SystemHelpers, OnlyStandardStreamsCanBeTerminals) {
    std::ostringstream text;
    EXPECT_FALSE(isTerminalStream(text));
    // Compared with the answer for stdout itself, so the case holds both at a terminal and with
    // output redirected.
    EXPECT_EQ(isTerminalStream(std::cout), isTerminal(stdout));
}

}  // namespace
