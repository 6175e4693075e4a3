// A terminal's master side given waiting (as openpty() makes it), written
// through the held output's path: the write is made as it comes, and a stop
// noted on another thread, which sends the writing thread no signal of its
// own, still ends a write whose reader takes nothing, while a reader that
// goes on taking gets every byte.
#include "runtime/interruption.h"
#include "runtime/output_file.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// More than a terminal holds unread.
const std::string kBlock(64 * 1024, 'x');

// Each scenario runs in a process of its own; a failed check ends it with
// its own status, and a write held for good by the guard.
void requireOfTerminal(bool holds, int status) {
    if (!holds) std::_Exit(status);
}

struct RawTerminal {
    RawTerminal() {
        requireOfTerminal(::openpty(&master, &side, nullptr, nullptr, nullptr) == 0, 90);
        termios raw{};
        ::tcgetattr(side, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(side, TCSANOW, &raw);
    }
    int master = -1;
    int side = -1;
};

// Writes the block to the master side while `reader` (given the terminal
// side) runs on a thread of its own and a stop comes after 300 ms; whether
// the write went through, and whether it was given up.
template <class Reader>
std::pair<bool, bool> writeThroughAStop(Reader reader) {
    zrk_test::endAfter(std::chrono::seconds(60), "a write held for good");
    RawTerminal terminal;
    glr::HeldOutputFile output(glr::HeldOutputFile::GivenDescriptor{terminal.master});
    std::thread stop([] {
        std::this_thread::sleep_for(300ms);
        glr::setInterrupted(true);
    });
    std::thread reading([&] { reader(terminal.side); });
    const bool written = output.write(kBlock.data(), kBlock.size());
    stop.join();
    reading.join();
    return {written, output.givenUp()};
}

// The status of a stop in a write whose reader takes nothing.
int stopWithAStalledReader() {
    const auto [written, givenUp] = writeThroughAStop([](int) {});
    return !written && givenUp ? 0 : 1;
}

// The status of a stop in a write whose reader goes on taking, more slowly
// than the stop's looks but never a second without taking.
int stopWithASlowReader() {
    size_t got = 0;
    const auto [written, givenUp] = writeThroughAStop([&](int side) {
        char chunk[65536];
        while (got < kBlock.size()) {
            const ssize_t read = ::read(side, chunk, sizeof chunk);
            requireOfTerminal(read > 0, 2);
            got += static_cast<size_t>(read);
            std::this_thread::sleep_for(250ms);
        }
    });
    return written && !givenUp && got == kBlock.size() ? 0 : 1;
}

TEST(StoppableWriteDeathTest, AStopEndsAWriteWhoseReaderTakesNothing) {
    EXPECT_EXIT(std::exit(stopWithAStalledReader()), testing::ExitedWithCode(0), "");
}

TEST(StoppableWriteDeathTest, AReaderThatGoesOnTakingGetsEveryByteThroughAStop) {
    EXPECT_EXIT(std::exit(stopWithASlowReader()), testing::ExitedWithCode(0), "");
}

}  // namespace
