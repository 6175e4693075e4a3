#include "runtime/output_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

TEST_F(OutputFile, MakesAMissingFileAndKeepsAnExistingOne) {
    const std::string made = folder_ + "/log.txt";
    EXPECT_EQ(glr::HeldOutputFile(made).problem(), "");
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    std::ofstream(made) << "kept";
    EXPECT_EQ(glr::HeldOutputFile(made).problem(), "");
    std::ifstream in(made);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept") << "checked, not truncated";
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
    EXPECT_EQ(glr::HeldOutputFile("/proc/self/fd/" + std::to_string(ends[1])).problem(), "")
        << "a pipe that is no standard output";
    close(ends[0]);
    close(ends[1]);
}

// The reader of a FIFO sees no end while the file is held, so it is still
// there when the file's writer opens it by its name.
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

}  // namespace
