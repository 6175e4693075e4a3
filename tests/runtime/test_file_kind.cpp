#include "runtime/file_kind.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FileKindFolder : ::testing::Test {
    std::string folder, file, fifo, socketPath;
    int socketFd = -1;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "file_kind_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder + "/file";
        fifo = folder + "/fifo";
        socketPath = folder + "/socket";
        ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override {
        ::close(socketFd);
        for (const std::string& name : {file, fifo, socketPath}) ::unlink(name.c_str());
        ::rmdir(folder.c_str());
    }
};

// A pipe's end as another process names it. The test's own pipes stand for
// another program's: made without close-on-exec and after start-up, they are
// neither given to the code under test nor its own.
std::string pipeEndName(int fd) {
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

struct KindCase {
    std::string path;
    int flags;
    glr::FileKinds kinds;
    const char* reason;  // null: opened
};

// Opens each case, at once: a FIFO without its peer neither blocks nor
// passes.
void expectKindCases(const std::vector<KindCase>& cases, const std::string& regularPath) {
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.path + ((c.flags & O_ACCMODE) == O_RDONLY ? " for reading" : " for writing"));
        const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, c.path, c.flags, c.kinds);
        if (c.reason == nullptr) {
            ASSERT_GE(opened.fd, 0) << opened.reason;
            EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0) << "reads and writes wait again";
            EXPECT_EQ(opened.regular, c.path == regularPath);
            ::close(opened.fd);
        } else {
            EXPECT_EQ(opened.fd, -1);
            EXPECT_EQ(opened.reason, c.reason);
        }
    }
}

TEST_F(FileKindFolder, RegularFilesOnly) {
    expectKindCases(
        {
            {file, O_RDONLY, glr::FileKinds::regular, nullptr},
            {file, O_WRONLY, glr::FileKinds::regular, nullptr},
            {fifo, O_RDONLY, glr::FileKinds::regular, "not a regular file"},
            {fifo, O_WRONLY, glr::FileKinds::regular, "not a regular file"},
            {folder, O_RDONLY, glr::FileKinds::regular, "not a regular file"},
            {"/dev/null", O_RDONLY, glr::FileKinds::regular, "not a regular file"},
            {folder + "/none", O_RDONLY, glr::FileKinds::regular, "No such file or directory"},
        },
        file);
}

TEST_F(FileKindFolder, StreamsTakeDevicesAndPipesWithAPeer) {
    expectKindCases(
        {
            {file, O_RDONLY, glr::FileKinds::stream, nullptr},
            {file, O_WRONLY, glr::FileKinds::stream, nullptr},
            {"/dev/null", O_WRONLY, glr::FileKinds::stream, nullptr},
            {"/dev/null", O_RDONLY, glr::FileKinds::stream, nullptr},
            {"/dev/full", O_WRONLY, glr::FileKinds::stream, nullptr},
            {fifo, O_WRONLY, glr::FileKinds::stream, "it is a FIFO nobody reads"},
            {fifo, O_RDONLY, glr::FileKinds::stream, "it is a FIFO nobody writes to"},
            {folder, O_WRONLY, glr::FileKinds::stream, "it is a directory"},
            {folder, O_RDONLY, glr::FileKinds::stream, "it is a directory"},
            {socketPath, O_WRONLY, glr::FileKinds::stream, "it is a socket"},
            {socketPath, O_RDONLY, glr::FileKinds::stream, "it is a socket"},
            {folder + "/no/such", O_WRONLY | O_CREAT, glr::FileKinds::stream, "No such file or directory"},
        },
        file);
}

TEST_F(FileKindFolder, AFifoWithItsPeerIsTaken) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    expectKindCases({{fifo, O_WRONLY, glr::FileKinds::stream, nullptr}}, file);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(reader);
    expectKindCases({{fifo, O_RDONLY, glr::FileKinds::stream, nullptr}}, file);
    ::close(writer);
}

// The byte read to tell whether a pipe has a writer comes back first.
TEST(FileKindPipe, ReadingAPipeLosesNothing) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, pipeEndName(ends[0]), O_RDONLY, glr::FileKinds::stream);
    ASSERT_GE(opened.fd, 0) << opened.reason;
    ::close(ends[1]);
    char rest[4] = {};
    EXPECT_EQ(opened.readAhead + std::string(rest, ::read(opened.fd, rest, sizeof rest)), "abc");
    ::close(opened.fd);

    // A pipe whose writer is still there and has written nothing yet.
    ASSERT_EQ(::pipe(ends), 0);
    opened = glr::openFileOfKind(AT_FDCWD, pipeEndName(ends[0]), O_RDONLY, glr::FileKinds::stream);
    ASSERT_GE(opened.fd, 0) << opened.reason;
    EXPECT_EQ(opened.readAhead, "");
    ::close(opened.fd);
    // Its writer gone: it reads its end at once.
    ::close(ends[1]);
    opened = glr::openFileOfKind(AT_FDCWD, pipeEndName(ends[0]), O_RDONLY, glr::FileKinds::stream);
    ASSERT_GE(opened.fd, 0) << opened.reason;
    EXPECT_EQ(::read(opened.fd, rest, sizeof rest), 0);
    ::close(opened.fd);
    ::close(ends[0]);
}

// A pipe with a reader takes output, whether or not it is a standard output.
TEST(FileKindPipe, WritingAPipeWithAReader) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, pipeEndName(ends[1]), O_WRONLY | O_CREAT, glr::FileKinds::stream);
    ASSERT_GE(opened.fd, 0) << opened.reason;
    ASSERT_EQ(::write(opened.fd, "x", 1), 1);
    char got = 0;
    EXPECT_EQ(::read(ends[0], &got, 1), 1);
    EXPECT_EQ(got, 'x');
    for (const int fd : {opened.fd, ends[0], ends[1]}) ::close(fd);
}

// An anonymous pipe whose readers have gone opens without waiting, but every
// write to it would fail: it is refused as a FIFO nobody reads is.
TEST(FileKindPipe, APipeWithoutAReaderIsRefused) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, pipeEndName(ends[1]), O_WRONLY | O_CREAT, glr::FileKinds::stream);
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.reason, "it is a pipe nobody reads");
    ::close(ends[1]);
}

std::string contentOf(const std::string& path) {
    char content[64] = {};
    const int reader = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::read(reader, content, sizeof content);
    ::close(reader);
    return std::string(content, got > 0 ? static_cast<size_t>(got) : 0);
}

// Only a descriptor open when the process started is given: one opened since
// (here by the test, as the program opens its own) is refused by its number,
// as a closed one is, and its file is left as it is.
TEST_F(FileKindFolder, ADescriptorOpenedSinceStartIsNotGiven) {
    const int since = ::open(file.c_str(), O_WRONLY);
    ASSERT_EQ(::write(since, "first\n", 6), 6);
    int closed = ::dup(since);
    ::close(closed);
    for (const int fd : {since, closed}) {
        for (const std::string& name :
             {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
            const glr::OpenedFile opened =
                glr::openFileOfKind(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC, glr::FileKinds::stream);
            EXPECT_EQ(opened.fd, -1) << name;
            EXPECT_EQ(opened.reason, std::strerror(EBADF)) << name;
        }
    }
    ::close(since);
    EXPECT_EQ(contentOf(file), "first\n");
}

// Standard output is open from the start: its name is it, the same file.
TEST(FileKindGiven, StandardOutputIsGiven) {
    const glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, "/dev/stdout", O_WRONLY, glr::FileKinds::stream);
    ASSERT_GE(opened.fd, 0) << opened.reason;
    EXPECT_TRUE(opened.given);
    struct stat named {
    }, standard{};
    ASSERT_EQ(::fstat(opened.fd, &named), 0);
    ASSERT_EQ(::fstat(STDOUT_FILENO, &standard), 0);
    EXPECT_EQ(named.st_ino, standard.st_ino);
    ::close(opened.fd);
}

// A pipe of the program's own (made close-on-exec, as the signal watcher's
// is) is refused by whatever name reaches it.
TEST(FileKindPipe, APipeOfTheProgramsOwnIsRefusedByEveryName) {
    int own[2];
    ASSERT_EQ(::pipe2(own, O_CLOEXEC), 0);
    const std::string number = std::to_string(own[1]);
    for (const std::string& name : {"/dev/fd/" + number, "/dev//fd/" + number, "/proc/self/./fd/" + number,
                                    "/proc/" + std::to_string(::getpid()) + "/fd/" + number}) {
        const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, name, O_WRONLY, glr::FileKinds::stream);
        EXPECT_EQ(opened.fd, -1) << name;
        EXPECT_EQ(opened.reason, std::strerror(EBADF)) << name;
    }
    for (const int fd : own) ::close(fd);
}

}  // namespace
