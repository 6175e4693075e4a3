#include "runtime/output_file.h"

#include "runtime/interruption.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pipe's end as another process names it: the test's own pipes, made after
// start-up, are not descriptors given to the code under test.
std::string pipeEndName(int fd) {
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string folder_;
};

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(OutputFile, MakesAMissingFileAndTruncatesAnExistingOne) {
    const std::string made = folder_ + "/log.txt";
    EXPECT_EQ(glr::HeldOutputFile(made).problem(), "");
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    std::ofstream(made) << "an older run's log";
    {
        glr::HeldOutputFile log(made);
        ASSERT_EQ(log.problem(), "");
        EXPECT_EQ(contentOf(made), "") << "truncated at once";
        // Written through the descriptor: renaming the file moves the output along.
        ASSERT_EQ(rename(made.c_str(), (made + ".moved").c_str()), 0);
        EXPECT_TRUE(log.write("line\n", 5));
    }
    EXPECT_EQ(contentOf(made + ".moved"), "line\n");
}

// The first failed write says why and lets the file go; what follows is dropped.
TEST_F(OutputFile, AFailedWriteIsKeptWithItsReason) {
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    glr::HeldOutputFile pipeLog(pipeEndName(ends[1]));
    close(ends[0]);
    close(ends[1]);
    glr::HeldOutputFile fullLog("/dev/full");
    struct Case {
        glr::HeldOutputFile& log;
        const char* reason;
    };
    for (const Case& c : {Case{pipeLog, "Broken pipe"}, Case{fullLog, "No space left on device"}}) {
        SCOPED_TRACE(c.reason);
        ASSERT_EQ(c.log.problem(), "");
        EXPECT_FALSE(c.log.write("x", 1));
        EXPECT_EQ(c.log.problem(), c.reason);
        EXPECT_TRUE(c.log.write("y", 1)) << "reported once";
        EXPECT_EQ(c.log.problem(), c.reason);
    }
}

TEST_F(OutputFile, RefusesWhatWouldBlockOrCannotWorkAtOnce) {
    const std::string fifo = folder_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(glr::HeldOutputFile(folder_).problem(), "it is a directory");
    EXPECT_EQ(glr::HeldOutputFile(folder_ + "/no/such/log").problem(), "No such file or directory");
    EXPECT_EQ(glr::HeldOutputFile(fifo).problem(), "it is a FIFO nobody reads");
}

TEST_F(OutputFile, TakesDevicesAndPipesWithAReader) {
    EXPECT_EQ(glr::HeldOutputFile("/dev/null").problem(), "");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(glr::HeldOutputFile(pipeEndName(ends[1])).problem(), "") << "a pipe that is no standard output";
    close(ends[0]);
    close(ends[1]);
}

// The reader of a FIFO sees no end while the file is held, so it reads the
// output as it comes.
TEST_F(OutputFile, AFifosReaderWaitsWhileTheFileIsHeld) {
    const std::string fifo = folder_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pollfd state{reader, POLLIN, 0};
    {
        const glr::HeldOutputFile held(fifo);
        ASSERT_EQ(held.problem(), "");
        EXPECT_EQ(poll(&state, 1, 0), 0) << "no end while held";
    }
    EXPECT_EQ(poll(&state, 1, 0), 1);
    EXPECT_TRUE(state.revents & POLLHUP) << "the end once let go";
    close(reader);
}

// A given descriptor's description is the giver's: its flags stay as they
// are, and one given only for reading takes no output.
TEST_F(OutputFile, AGivenDescriptionIsLeftAsItWasGiven) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    glr::HeldOutputFile output(glr::HeldOutputFile::GivenDescriptor{ends[1]});
    EXPECT_TRUE(output.write("x", 1));
    EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
    char got = 0;
    EXPECT_EQ(read(ends[0], &got, 1), 1);
    glr::HeldOutputFile readOnly(glr::HeldOutputFile::GivenDescriptor{ends[0]});
    EXPECT_EQ(readOnly.problem(), "Bad file descriptor");
    EXPECT_EQ(readOnly.error(), EBADF);
    readOnly.write("y", 1);
    pollfd state{ends[0], POLLIN, 0};
    EXPECT_EQ(poll(&state, 1, 0), 0) << "nothing went into the pipe";
    close(ends[0]);
    close(ends[1]);
}

// Outputs opened on one file by any of its names share one description:
// each writes after what the others wrote, none truncates what is there.
TEST_F(OutputFile, OutputsOnOneFileWriteOneAfterTheOther) {
    const std::string path = folder_ + "/shared.txt";
    std::ofstream(path) << "an older run's line\n";
    ASSERT_EQ(link(path.c_str(), (folder_ + "/hard").c_str()), 0);
    ASSERT_EQ(symlink(path.c_str(), (folder_ + "/soft").c_str()), 0);
    {
        glr::HeldOutputFile first(path);
        EXPECT_TRUE(first.write("one\n", 4));
        glr::HeldOutputFile second(folder_ + "/hard");
        glr::HeldOutputFile third(folder_ + "/./soft");
        EXPECT_TRUE(second.write("two\n", 4));
        EXPECT_TRUE(third.write("three\n", 6));
        EXPECT_TRUE(first.write("four\n", 5));
    }
    EXPECT_EQ(contentOf(path), "one\ntwo\nthree\nfour\n");
    glr::HeldOutputFile again(path);
    EXPECT_EQ(contentOf(path), "") << "the next run's output starts the file afresh";
}

// A new terminal's master side, ready for its other side to be opened.
int newTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    return master;
}

// A terminal's master side opened again by its /proc name would be a new
// terminal: the lines go through the descriptor given, to the other side.
TEST_F(OutputFile, ATerminalsMasterSideIsWrittenThroughTheDescriptorGiven) {
    const int master = newTerminal();
    ASSERT_GE(master, 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    {
        glr::HeldOutputFile output(glr::HeldOutputFile::GivenDescriptor{master});
        EXPECT_TRUE(output.write("shown\n", 6));
    }
    char shown[16] = {};
    ASSERT_TRUE(zrk_test::readableWithin(terminal, std::chrono::seconds(10)));
    EXPECT_EQ(read(terminal, shown, sizeof shown), 6);
    EXPECT_STREQ(shown, "shown\n");
    close(terminal);
    close(master);
}

// Outputs know whether another writes their file, however each opened it:
// one pipe or terminal is one file by any name or description, a terminal's
// master side is neither its other side nor another terminal's master side
// (which all open as one device), and bytes that go nowhere are no file.
TEST_F(OutputFile, OutputsKnowWhetherAnotherWritesTheirFile) {
    int ends[2], others[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(pipe(others), 0);
    const int master = newTerminal();
    const int otherMaster = newTerminal();
    const std::string terminal = ptsname(master);
    const int side = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(side, 0);
    const std::string path = folder_ + "/one.txt";
    std::ofstream(path).flush();
    ASSERT_EQ(link(path.c_str(), (folder_ + "/hard").c_str()), 0);
    using Given = glr::HeldOutputFile::GivenDescriptor;
    const auto shared = [](const glr::HeldOutputFile& first, const glr::HeldOutputFile& second) {
        EXPECT_EQ(first.problem(), "");
        EXPECT_EQ(second.problem(), "");
        EXPECT_EQ(first.shared(), second.shared());
        return first.shared();
    };
    EXPECT_TRUE(shared(glr::HeldOutputFile(Given{ends[1]}), glr::HeldOutputFile(Given{ends[1]})));
    EXPECT_FALSE(shared(glr::HeldOutputFile(Given{ends[1]}), glr::HeldOutputFile(Given{others[1]})));
    EXPECT_TRUE(shared(glr::HeldOutputFile(terminal), glr::HeldOutputFile(Given{side})));
    EXPECT_FALSE(shared(glr::HeldOutputFile(terminal), glr::HeldOutputFile(Given{master})));
    EXPECT_FALSE(shared(glr::HeldOutputFile(Given{master}), glr::HeldOutputFile(Given{otherMaster})));
    EXPECT_FALSE(shared(glr::HeldOutputFile("/dev/null"), glr::HeldOutputFile("/dev/null")));
    EXPECT_TRUE(shared(glr::HeldOutputFile(path), glr::HeldOutputFile(folder_ + "/hard")));

    static int calls = 0;
    glr::HeldOutputFile first(Given{ends[1]});
    first.whenShared([] { ++calls; });
    EXPECT_EQ(calls, 0) << "a file no other output writes";
    {
        glr::HeldOutputFile second(Given{ends[1]});
        EXPECT_EQ(calls, 1) << "called as the second writer joins";
    }
    EXPECT_FALSE(first.shared()) << "once the other has closed";
    for (const int fd : {ends[0], ends[1], others[0], others[1], master, otherMaster, side}) close(fd);
}

// A pipe whose reader takes nothing: the write waits while the reader stays,
// goes through once it reads, and is given up at a stop from outside.
TEST_F(OutputFile, AWriteToAStalledReaderWaitsUntilItReadsOrAStop) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string filler(static_cast<size_t>(capacity), 'x');
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "the reader reads" : "a stop");
        glr::setInterrupted(false);
        glr::HeldOutputFile log(pipeEndName(ends[1]));
        ASSERT_EQ(log.write(filler.data(), filler.size()), true);
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!reads) {
                glr::setInterrupted(true);
                return;
            }
            std::string drained(filler.size() * 2, '\0');
            size_t got = 0;
            while (got < drained.size())
                got += static_cast<size_t>(
                    std::max<ssize_t>(0, read(ends[0], &drained[got], drained.size() - got)));
        });
        EXPECT_EQ(log.write(filler.data(), filler.size()), reads);
        other.join();
        EXPECT_EQ(log.givenUp(), !reads);
        EXPECT_EQ(log.problem(), reads ? "" : "it took no output for 1 s after the stop");
    }
    glr::setInterrupted(false);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
