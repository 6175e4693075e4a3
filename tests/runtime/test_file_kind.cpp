#include "runtime/file_kind.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct FileKindFolder : ::testing::Test {
    std::string folder;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "file_kind_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        for (const char* name : {"/file", "/fifo"}) ::unlink((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
};

// Each case opens at once: a FIFO without a peer neither blocks nor passes.
TEST_F(FileKindFolder, OnlyTheKindsTakenOpen) {
    const std::string file = folder + "/file", fifo = folder + "/fifo";
    ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int flags;
        glr::FileKinds kinds;
        const char* reason;  // null: opened
    };
    const Case cases[] = {
        {file, O_RDONLY, glr::FileKinds::regular, nullptr},
        {fifo, O_RDONLY, glr::FileKinds::regular, "not a regular file"},
        {fifo, O_RDONLY, glr::FileKinds::regularOrStream, nullptr},
        {fifo, O_WRONLY, glr::FileKinds::regularOrStream, "No such device or address"},
        {folder, O_RDONLY, glr::FileKinds::regular, "not a regular file"},
        {"/dev/full", O_WRONLY, glr::FileKinds::regularOrStream, "not a regular file, terminal or pipe"},
        {folder + "/none", O_RDONLY, glr::FileKinds::regular, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, c.path, c.flags, c.kinds);
        if (c.reason == nullptr) {
            ASSERT_GE(opened.fd, 0) << opened.reason;
            EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0) << "reads and writes wait again";
            EXPECT_EQ(opened.regular, c.path == file);
            ::close(opened.fd);
        } else {
            EXPECT_EQ(opened.fd, -1);
            EXPECT_EQ(opened.reason, c.reason);
        }
    }
}

}  // namespace
