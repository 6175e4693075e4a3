// The UART's output file on its own: what it holds back, and when that
// reaches the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "peripherals/uart/uart_output_file.h"
#include "runtime/process_exit.h"
#include "tests/peripherals/uart/temp_files.h"
#include "tests/support/process_clock.h"

namespace {

using loom::periph::UartOutputFile;
using uart_test::contentOf;
using uart_test::tempPath;

void put(UartOutputFile& output, const std::string& text) {
    for (const char c : text) ASSERT_TRUE(output.put(static_cast<uint8_t>(c), false));
}

// What the terminal's other side reads within `ms` of the process's time.
std::string readWithin(int fd, int ms) {
    char bytes[64];
    if (!zrk_test::readableWithin(fd, std::chrono::milliseconds(ms))) return "";
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : "";
}

// A terminal shows each line as it ends; a regular file gathers them.
TEST(UartOutputFile, ATerminalTakesEachLineAsItEnds) {
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    UartOutputFile terminal;
    ASSERT_TRUE(terminal.open(::ptsname(controller))) << terminal.whyNotOpened();
    put(terminal, "hel");
    EXPECT_EQ(readWithin(controller, 100), "");
    put(terminal, "lo\n");
    // The terminal ends its lines with a carriage return and a line feed.
    EXPECT_EQ(readWithin(controller, 5000), "hello\r\n");

    const std::string path = tempPath("lines");
    UartOutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "hello\n");
    EXPECT_EQ(contentOf(path), "");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(contentOf(path), "hello\n");
    ::close(controller);
}

// A failure that ends the process through exitProcess loses nothing the
// file was given.
TEST(UartOutputFile, WhatItHoldsReachesTheFileAtAFailureExit) {
    const std::string path = tempPath("failure");
    EXPECT_EXIT(
        {
            UartOutputFile output;
            output.open(path);
            put(output, "hello-uart\n");
            exitProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(contentOf(path), "hello-uart\n");
}

}  // namespace
