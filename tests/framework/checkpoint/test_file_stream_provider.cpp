/*
 * Runs FileStreamProvider and CheckpointDirectory against real files in a temporary folder that
 * each test gets afresh and loses at its end. Whole checkpoints go through save and restore first;
 * then single open, read, write and close calls probe names, modes, handles and things that are no
 * regular file. A provider answers a refusal with -1 or false, while CheckpointDirectory throws
 * for a bad object name. The file-size limit is tried in a child process, because it would
 * otherwise hold for the rest of the test program.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "checkpoint_test_support.h"
#include "framework/checkpoint/checkpoint_directory.h"

namespace {

namespace fs = std::filesystem;
using checkpoint_test::sampleState;
using checkpoint_test::StateCheckpoint;
using cp::CheckpointDirectory;
using cp::CheckpointStreamInterface;
using cp::FileStreamProvider;

struct FileStreams : ::testing::Test {
    fs::path directory;

    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable string
    // and is taken as the path only after the call.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "checkpoint-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }
};

// Keeps its state in "root" and a block of raw bytes in "data", as memories do.
class MemoryCheckpoint : public StateCheckpoint {
public:
    using StateCheckpoint::StateCheckpoint;
    std::string bytes;

    // Serves save and restore in one pass. The "data" handle is opened and closed here by hand,
    // whereas the length goes through the serializer of "sizes", since raw bytes do not tell how
    // many they are.
    void performCheckpoint() override {
        describe(*openStream("root"));
        const bool saving = operation() == cp::SAVE;
        const int32_t data = provider()->open(
            "data", saving ? CheckpointStreamInterface::WRITE : CheckpointStreamInterface::READ);
        ASSERT_NE(data, -1);
        uint64_t size = bytes.size();
        cp::SerializationInterface* sizes = openStream("sizes");
        sizes->field("data", &size);
        // A restore has just replaced size with the saved one, so the buffer must grow, from 0 to
        // 100000 bytes for "ram", before it is read into. A save leaves the length as it is.
        bytes.resize(size);
        EXPECT_TRUE(saving ? writeStreamFully(provider(), data, bytes.data(), static_cast<uint32_t>(size))
                           : readStreamFully(provider(), data, bytes.data(), static_cast<uint32_t>(size)));
        provider()->close(data);
    }
};

TEST_F(FileStreams, ObjectsWithTheSameStreamNamesStayApart) {
    const CheckpointDirectory checkpoint((directory / "cp1").string());
    MemoryCheckpoint ram(nullptr), monitor(nullptr);
    ram.state = sampleState();
    ram.bytes = std::string(100000, 'r');
    monitor.state.label = "monitor";
    monitor.bytes = "m";
    ASSERT_TRUE(ram.save(checkpoint.streamsOf("ram").get()));
    ASSERT_TRUE(monitor.save(checkpoint.streamsOf("monitor").get()));
    EXPECT_TRUE(fs::is_regular_file(directory / "cp1" / "ram" / "root"));
    EXPECT_EQ(fs::file_size(directory / "cp1" / "ram" / "data"), 100000u);

    MemoryCheckpoint ramBack(nullptr), monitorBack(nullptr);
    ASSERT_TRUE(ramBack.restore(checkpoint.streamsOf("ram").get()));
    ASSERT_TRUE(monitorBack.restore(checkpoint.streamsOf("monitor").get()));
    EXPECT_EQ(ramBack.state, ram.state);
    EXPECT_EQ(ramBack.bytes, ram.bytes);
    EXPECT_EQ(monitorBack.state, monitor.state);
    EXPECT_EQ(monitorBack.bytes, "m");
}

TEST_F(FileStreams, SavingReplacesAnOlderStream) {
    FileStreamProvider streams(directory.string());
    // The temporary ofstream closes at the end of the statement, so all 5002 bytes are on disk
    // before the save. A save that did not cut the file would leave the tail of this text behind
    // any shorter new one.
    std::ofstream(directory / "root") << std::string(5000, ' ') << "{}";
    StateCheckpoint saved(nullptr);
    saved.state = sampleState();
    ASSERT_TRUE(saved.save(&streams));
    StateCheckpoint restored(nullptr);
    ASSERT_TRUE(restored.restore(&streams));
    EXPECT_EQ(restored.state, saved.state);
    EXPECT_TRUE(streams.exists("root"));
}

TEST_F(FileStreams, RestoreFromAMissingCheckpointFails) {
    checkpoint_test::TraceOwner owner;
    StateCheckpoint checkpoint(&owner);
    checkpoint_test::EventLog log(owner.registry);
    // The CheckpointDirectory is gone after this statement, so the provider must stand without it.
    // Asking for the streams of a folder that does not exist is no error yet; the failure comes
    // with the restore.
    const auto streams = CheckpointDirectory((directory / "none").string()).streamsOf("ram");
    EXPECT_FALSE(streams->exists("root"));
    EXPECT_FALSE(checkpoint.restore(streams.get()));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Error: Failed to read stream"}));
}

TEST_F(FileStreams, NamesThatLeaveTheDirectoryAreRefused) {
    // The provider sits one level down, so that "../escape" would land inside the test's own
    // folder, where the check below can find it.
    FileStreamProvider streams((directory / "inner").string());
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(streams.open(name, CheckpointStreamInterface::WRITE), -1) << name;
        EXPECT_FALSE(streams.exists(name)) << name;
    }
    EXPECT_EQ(streams.open(nullptr, CheckpointStreamInterface::READ), -1);
    EXPECT_FALSE(fs::exists(directory / "escape"));
    const CheckpointDirectory checkpoint(directory.string());
    EXPECT_THROW(checkpoint.streamsOf(".."), std::invalid_argument);
    EXPECT_THROW(checkpoint.streamsOf("a/b"), std::invalid_argument);
}

TEST_F(FileStreams, BadHandlesAndModesAreRefused) {
    FileStreamProvider streams(directory.string());
    char byte = 0;
    EXPECT_EQ(streams.open("root", 2), -1);
    // Nothing is open yet, so 0, 1 and 2 are no handles of this provider. They are the numbers of
    // the standard streams: passed on to the system, they would read the program's input or close
    // its error output.
    EXPECT_EQ(streams.read(0, &byte, 1), -1);
    EXPECT_EQ(streams.write(1, &byte, 1), -1);
    streams.close(2);
    const int32_t handle = streams.open("root", CheckpointStreamInterface::WRITE);
    ASSERT_NE(handle, -1);
    // A refused count leaves the handle usable, as the next write shows.
    EXPECT_EQ(streams.write(handle, &byte, -1), -1);
    EXPECT_EQ(streams.write(handle, &byte, 1), 1);
    streams.close(handle);
    EXPECT_EQ(streams.write(handle, &byte, 1), -1);
    // A folder is not a stream.
    fs::create_directory(directory / "folder");
    EXPECT_EQ(streams.open("folder", CheckpointStreamInterface::READ), -1);
    EXPECT_FALSE(streams.exists("folder"));
}

// Writes past a file-size limit of 4 bytes, in a process of its own (whose
// standard error the limit holds too); ends 0 when the refusal kept is the
// limit's on "data".
[[noreturn]] void writePastTheFileSizeLimit(const fs::path& directory) {
    const std::string expected = "cannot write '" + (directory / "data").string() + "': File too large";
    // By default SIGXFSZ ends the process; once ignored, it lets write return an error that the
    // provider can record.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4;
    // _Exit skips the exit handlers and destructors inherited from the test program, and the
    // different codes tell which step went wrong.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
    FileStreamProvider streams(directory.string());
    streams.open("../escape", CheckpointStreamInterface::WRITE);
    if (!streams.writeFailure().empty()) std::_Exit(3);
    const int32_t handle = streams.open("data", CheckpointStreamInterface::WRITE);
    const char bytes[8] = {};
    // The first write is cut to the 4 bytes that fit, which is no failure yet. The second starts
    // at the limit, moves nothing and gets -1.
    if (streams.write(handle, bytes, 8) != 4 || streams.write(handle, bytes, 4) != -1) std::_Exit(4);
    fs::create_directory(directory / "folder");
    streams.open("folder", CheckpointStreamInterface::WRITE);
    std::_Exit(streams.writeFailure() == expected ? 0 : 5);
}

// What the file system refuses is kept, the first refusal only, with the
// file and the system's reason: a full disk, the file-size limit, a stream
// that cannot be made. A name refused by the provider itself is no refusal
// of the file system.
TEST_F(FileStreams, TheFirstRefusalOfTheFileSystemIsKeptWithItsFileAndReason) {
    EXPECT_EXIT(writePastTheFileSizeLimit(directory), ::testing::ExitedWithCode(0), "");
    FileStreamProvider streams(directory.string());
    // The child process may already have made this folder on disk; create_directory then returns
    // false and does not throw.
    fs::create_directory(directory / "folder");
    EXPECT_EQ(streams.open("folder", CheckpointStreamInterface::WRITE), -1);
    EXPECT_EQ(streams.writeFailure(),
              "cannot make '" + (directory / "folder").string() + "': not a regular file");
}

// A FIFO where a stream belongs would hold the open for ever: it is refused
// at once, for reading and for writing.
TEST_F(FileStreams, AFifoIsNoStream) {
    ASSERT_EQ(::mkfifo((directory / "root").c_str(), 0600), 0);
    FileStreamProvider streams(directory.string());
    EXPECT_FALSE(streams.exists("root"));
    EXPECT_EQ(streams.open("root", CheckpointStreamInterface::READ), -1);
    EXPECT_EQ(streams.open("root", CheckpointStreamInterface::WRITE), -1);
}

// Opened relative to the folder's descriptor, a stream never follows a
// symbolic link that another user could have planted.
TEST_F(FileStreams, StreamsOfADescriptorRefuseSymbolicLinks) {
    std::ofstream(directory / "target") << "kept";
    fs::create_directory(directory / "object");
    fs::create_symlink(directory / "target", directory / "object" / "root");
    const int folder = ::open((directory / "object").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    FileStreamProvider streams(folder, (directory / "object").string());
    EXPECT_EQ(streams.open("root", CheckpointStreamInterface::WRITE), -1);
    EXPECT_EQ(streams.open("root", CheckpointStreamInterface::READ), -1);
    // Opening for writing would have emptied the target, so its old content shows that the link
    // was not followed.
    std::ifstream target(directory / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
    const int32_t data = streams.open("data", CheckpointStreamInterface::WRITE);
    ASSERT_NE(data, -1);
    streams.close(data);
    EXPECT_TRUE(fs::is_regular_file(directory / "object" / "data"));
}

}  // namespace
