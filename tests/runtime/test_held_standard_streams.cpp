#include "runtime/held_standard_streams.h"

#include "runtime/interruption.h"
#include "runtime/output_file.h"
#include "runtime/standard_output.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Each scenario runs in a process of its own, whose standard streams it
// replaces; a failed check ends it with its own status.
void require(bool holds, int status) {
    if (!holds) std::_Exit(status);
}

// A pipe put on descriptor `fd`; returns its reader.
int pipeOn(int fd) {
    int ends[2];
    require(::pipe(ends) == 0, 90);
    require(::dup2(ends[1], fd) == fd, 91);
    ::close(ends[1]);
    return ends[0];
}

std::string readWhatWaits(int reader) {
    ::fcntl(reader, F_SETFL, O_NONBLOCK);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

void checkOrderIsKept() {
    const int reader = pipeOn(STDOUT_FILENO);
    glr::holdStandardStreams();
    std::printf("a");
    std::cout << "b";
    std::fputc('c', stdout);
    std::cout << "d" << std::flush;
    std::fputs("e\n", stdout);
    require(standardOutputWritten(), 1);
    require(readWhatWaits(reader) == "abcde\n", 2);
    std::_Exit(0);
}

void checkAStalledWriteIsGivenUpAtAStop() {
    const int output = pipeOn(STDOUT_FILENO);
    const int errors = pipeOn(STDERR_FILENO);
    const int capacity = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    require(capacity > 0, 1);
    glr::setInterrupted(false);
    glr::holdStandardStreams();
    std::thread stop([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        glr::setInterrupted(true);
    });
    // More than the pipe holds: the write waits until the stop.
    std::cout << std::string(static_cast<size_t>(capacity) + 1, 'x') << std::flush;
    stop.join();
    require(glr::standardOutputGivenUp(), 2);
    // Later output is dropped at once, and not reported again.
    zrk_test::ProcessClock clock;
    std::puts("later");
    require(std::fflush(stdout) == EOF && clock.seconds() < 5, 3);
    require(!standardOutputWritten(), 4);
    require(readWhatWaits(errors) ==
                "error: cannot write standard output: it took no output for 1 s after the stop\n",
            5);
    require(readWhatWaits(output).size() <= static_cast<size_t>(capacity), 6);
    std::_Exit(0);
}

void checkAFailureKeepsItsReason() {
    std::signal(SIGPIPE, SIG_IGN);
    ::close(pipeOn(STDOUT_FILENO));
    const int errors = pipeOn(STDERR_FILENO);
    glr::holdStandardStreams();
    for (int attempt = 0; attempt < 2; ++attempt) {
        errno = 0;
        require(std::puts("x") == EOF || std::fflush(stdout) == EOF, 1);
        require(errno == EPIPE, 2);
    }
    require(glr::standardOutputError() == EPIPE && !glr::standardOutputGivenUp(), 3);
    require(!standardOutputWritten(), 4);
    require(readWhatWaits(errors) == "error: cannot write standard output: Broken pipe\n", 5);
    std::_Exit(0);
}

// Standard output on a pipe alone fills a block; once another output writes
// the pipe, what waited goes out first and each line follows as it ends,
// single characters (std::fputc, std::cout.put) included.
void checkStandardOutputGoesByLinesOnceShared() {
    const int reader = pipeOn(STDOUT_FILENO);
    glr::holdStandardStreams();
    std::fputs("before ", stdout);
    require(readWhatWaits(reader).empty(), 1);
    glr::HeldOutputFile other(glr::HeldOutputFile::GivenDescriptor{STDOUT_FILENO});
    require(readWhatWaits(reader) == "before ", 2);
    require(other.write("other\n", 6), 3);
    std::fputc('x', stdout);
    std::cout.put('\n');
    require(readWhatWaits(reader) == "other\nx\n", 4);
    std::cout << "y\n";
    require(readWhatWaits(reader) == "y\n", 5);
    std::_Exit(0);
}

// C code that writes to the descriptor behind a stream (as an interpreter's
// fatal error does) reaches the same file as the stream.
void checkTheDescriptorsBehindTheStreams() {
    const int output = pipeOn(STDOUT_FILENO);
    const int errors = pipeOn(STDERR_FILENO);
    glr::holdStandardStreams();
    require(fileno(stdout) == STDOUT_FILENO && fileno(stderr) == STDERR_FILENO, 1);
    std::fputs("held ", stderr);
    require(::write(fileno(stderr), "direct\n", 7) == 7, 2);
    std::fputs("out", stdout);
    require(std::fflush(stdout) == 0, 3);
    require(readWhatWaits(errors) == "held direct\n" && readWhatWaits(output) == "out", 4);
    std::_Exit(0);
}

TEST(HeldStandardStreams, TheirDescriptorsAreTheStandardOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkTheDescriptorsBehindTheStreams(), testing::ExitedWithCode(0), "");
}

TEST(HeldStandardStreams, CAndCxxOutputKeepsItsOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkOrderIsKept(), testing::ExitedWithCode(0), "");
}

TEST(HeldStandardStreams, StandardOutputGoesByLinesOnceAnotherOutputWritesItsFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkStandardOutputGoesByLinesOnceShared(), testing::ExitedWithCode(0), "");
}

TEST(HeldStandardStreams, AWriteToAStalledReaderIsGivenUpAtAStopAndReportedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkAStalledWriteIsGivenUpAtAStop(), testing::ExitedWithCode(0), "");
}

TEST(HeldStandardStreams, AFailedWriteKeepsItsReasonForEveryLaterOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkAFailureKeepsItsReason(), testing::ExitedWithCode(0), "");
}

}  // namespace
