#include "runtime/output_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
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

TEST_F(OutputFile, TakesRegularFilesAndCharacterDevicesAndMakesMissingFiles) {
    const std::string made = folder_ + "/log.txt";
    EXPECT_EQ(outputFileProblem(made), "");
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(outputFileProblem(made), "") << "an existing file";
    EXPECT_EQ(outputFileProblem("/dev/null"), "");
}

TEST_F(OutputFile, RefusesFoldersPipesAndMissingFoldersWithoutBlocking) {
    const std::string fifo = folder_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(outputFileProblem(folder_), "it is a directory");
    EXPECT_EQ(outputFileProblem(folder_ + "/no/such/log"), "No such file or directory");
    EXPECT_EQ(outputFileProblem(fifo), "it is not a regular file") << "nobody reads it";
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(outputFileProblem(fifo), "it is not a regular file") << "someone reads it";
    close(reader);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(outputFileProblem("/proc/self/fd/" + std::to_string(ends[1])), "it is not a regular file")
        << "a pipe that is not a standard output";
    close(ends[0]);
    close(ends[1]);
}

TEST(OutputFileDeathTest, TakesThePipeOfStandardOutput) {
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) std::_Exit(2);
            std::_Exit(outputFileProblem("/dev/stdout").empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
