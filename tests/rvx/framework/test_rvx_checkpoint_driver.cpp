// The checkpoint driver over maps of debug interfaces: small checkpoint
// objects whose state and routine a test chooses, and the two owners of the
// platform (a RAM device and an exclusive monitor) made by their factories.
// No simulation runs.
#include "rvx/framework/rvx_checkpoint_driver.h"

#include "peripherals/catalog/catalog_factories.h"
#include "framework/json/json_stream_reader.h"
#include "rvx/framework/rvx_options.h"
#include "tests/bus/exclusive/monitor_board_fixture.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The files and folders synced since it was last cleared, by device and
// inode (which a rename keeps), and what makes a sync fail: the errno it
// gives for the file's current path, 0 for none.
std::set<std::pair<dev_t, ino_t>> g_synced;
// An empty function means that no sync is made to fail.
std::function<int(const std::string& path)> g_syncFault;

}  // namespace

// The binary's own fsync, which every call in it finds before the C
// library's: it notes the file, then fails as g_syncFault says or syncs.
extern "C" int fsync(int fd) {
    struct stat status {};
    // Noted before the fault is decided, so the set tells which files a sync was asked for, not
    // which syncs succeeded.
    if (::fstat(fd, &status) == 0) g_synced.emplace(status.st_dev, status.st_ino);
    char path[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer and the one byte held back provide it. The
    // link gives the name at the time of the sync, which for an object's files is still that of
    // its ".partial" folder.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    // The test for an empty function and the length come first: calling an empty std::function
    // would throw, and without a path there is nothing to match.
    if (const int error = g_syncFault && length > 0 ? g_syncFault(path) : 0; error != 0) {
        errno = error;
        return -1;
    }
    // Goes to the kernel directly, as calling fsync here would enter this same function again.
    // syscall reports errors as fsync does, with -1 and errno.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using checkpoint_test::State;
using checkpoint_test::StateCheckpoint;

// A debug interface publishing a checkpoint object of a small state and the
// trace registry that carries its messages, as a component's does.
class Probe : public quorix::CAInterface {
public:
    explicit Probe(State initial = checkpoint_test::sampleState()) { checkpoint.state = std::move(initial); }

    // Answers the trace registry under two names and the checkpoint object under one; other names
    // give null. The revision is optional, and is 0 except for the second registry name, which
    // reports 2.
    quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t* revision) override {
        if (revision) *revision = 0;
        if (std::strcmp(name, "loom.ComponentTrace") == 0) return &registry;
        if (std::strcmp(name, "ComponentTraceInterface1") == 0) {
            if (revision) *revision = 2;
            return &registry;
        }
        return std::strcmp(name, "CheckpointInterface0") == 0 ? &checkpoint : nullptr;
    }

    // Fixes the component name that goes into the saved stream. The restore compares it, so a file
    // naming another component is refused with "found Probe".
    struct NamedCheckpoint : StateCheckpoint {
        using StateCheckpoint::StateCheckpoint;
        std::string getComponentName() override { return "Probe"; }
    };

    loom::ComponentTrace registry;
    // Declared after the registry that its owner hands out, so the registry is constructed first
    // and destroyed last.
    NamedCheckpoint checkpoint{this};
};

// A debug interface that publishes no checkpoint object.
struct Plain : quorix::CAInterface {
    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
};

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::trunc) << text;
}

// Hidden names are listed too, so comparing with an exact set also detects a ".partial" folder
// left behind. The directory itself must exist, or the iterator throws.
std::set<std::string> entriesOf(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Comparing the result with a vector of one string checks that a message takes exactly one line,
// with no line break from a path or a saved text inside it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CheckpointDriver : public ::testing::Test {
protected:
    // The process id and the test's name keep parallel runs apart. The folder is cleared but not
    // made, so a save meets a missing directory unless the test makes it.
    CheckpointDriver()
        : directory(fs::path(::testing::TempDir()) /
                    ("rvx_checkpoint_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(directory);
    }
    ~CheckpointDriver() override { fs::remove_all(directory); }

    // Saves without a platform record, so the directory holds just the objects' folders.
    bool save(const loom::InterfaceMap& map) { return rvx::save_checkpoint(map, directory.string(), errors); }
    bool restore(const loom::InterfaceMap& map) {
        return rvx::restore_checkpoint(map, directory.string(), errors);
    }
    std::string quotedPath(const fs::path& path) const { return rvx::quoted(path.string()); }

    fs::path directory;
    // Collects the messages of successive calls, so a test that checks them step by step has to
    // clear it in between.
    std::ostringstream errors;
};

TEST_F(CheckpointDriver, SavesEachObjectIntoItsOwnFolderAndRestoresIt) {
    Probe a, b(State{3, 2.5, "other", {}});
    Plain plain;
    // The last two entries, one without a checkpoint object and one null, must be passed over
    // silently: the save succeeds, they get no folder, and errors stays empty.
    const loom::InterfaceMap map{{"top.a", &a}, {"top.b", &b}, {"top.plain", &plain}, {"top.none", nullptr}};
    ASSERT_TRUE(save(map)) << errors.str();
    EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"top.a", "top.b"}));
    EXPECT_EQ(entriesOf(directory / "top.a"), (std::set<std::string>{"root"}));
    EXPECT_NE(textOf(directory / "top.b" / "root").find("\"other\""), std::string::npos);

    // Both states are emptied, so the values compared below can come just from the files.
    a.checkpoint.state = State{};
    b.checkpoint.state = State{};
    ASSERT_TRUE(restore(map)) << errors.str();
    EXPECT_EQ(a.checkpoint.state, checkpoint_test::sampleState());
    EXPECT_EQ(b.checkpoint.state, (State{3, 2.5, "other", {}}));
    EXPECT_EQ(errors.str(), "");
}

TEST_F(CheckpointDriver, AFailedSaveNamesTheObjectAndLeavesNoFolder) {
    struct Case {
        const char* what;
        std::function<void(StateCheckpoint&)> routine;
        const char* details;
    };
    // Three ways for an object's own routine to fail: an error of the checkpoint library, a
    // foreign exception, and a stream name that points out of the object's folder.
    const Case cases[] = {
        {"a serialization error",
         [](StateCheckpoint& c) {
             c.openStream("root");
             c.openStream("root");
         },
         "Error: Stream \"root\" is already open"},
        {"another exception", [](StateCheckpoint&) { throw std::runtime_error("Couldn't open data stream"); },
         "Couldn't open data stream"},
        {"a stream name that leaves the folder", [](StateCheckpoint& c) { c.openStream("../escape"); },
         "a stream could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A save refuses a folder that exists already, so what the case before left of "top.fine"
        // has to go first.
        fs::remove_all(directory);
        errors.str("");
        Probe failing, fine;
        failing.checkpoint.routine = c.routine;
        // The save as a whole fails, but the object that works is still written, as the folder
        // check below shows.
        EXPECT_FALSE(save({{"top.failing", &failing}, {"top.fine", &fine}}));
        EXPECT_EQ(linesOf(errors.str()),
                  (std::vector<std::string>{"error: cannot save the checkpoint object 'top.failing' into " +
                                            quotedPath(directory) + ": " + c.details}));
        // The exact set rules out a partial folder of the failing object as well as a file
        // "escape" beside the objects' folders.
        EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"top.fine"}));
        EXPECT_FALSE(fs::exists(directory.parent_path() / "escape"));
    }
}

TEST_F(CheckpointDriver, ASaveOverwritesNothingThatAppearedDuringTheRun) {
    Probe a;
    // The start-up check of the directory is not called here, so the save itself has to notice the
    // folder.
    fs::create_directories(directory / "top.a");
    writeText(directory / "top.a" / "root", "mine");
    EXPECT_FALSE(save({{"top.a", &a}}));
    EXPECT_EQ(linesOf(errors.str()),
              (std::vector<std::string>{"error: cannot save the checkpoint object 'top.a' into " +
                                        quotedPath(directory) + ": " + quotedPath(directory / "top.a") +
                                        " exists already"}));
    EXPECT_EQ(textOf(directory / "top.a" / "root"), "mine");
}

TEST_F(CheckpointDriver, ARefusedRestoreIsOneLineNamingTheObjectAndItsFile) {
    const fs::path root = directory / "top.a" / "root";
    // Changes the first match in the saved file. The assertion leaves just this lambda, so after a
    // failed search the test goes on with an undamaged file.
    auto replace = [root](const std::string& from, const std::string& to) {
        std::string text = textOf(root);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        writeText(root, text.replace(at, from.size(), to));
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        fs::path file;
        std::string details;
    };
    // In the messages "Expected" is the saved value and "found" the one of the running object:
    // with 38 changed to 37 in the file, the line says expected 37, found 38. The named path is
    // the stream's file, except when the whole folder is gone.
    const Case cases[] = {
        {"its folder is missing", [&] { fs::remove_all(directory / "top.a"); }, directory / "top.a",
         "its folder is missing"},
        {"its stream is missing", [&] { fs::remove(root); }, root, "Error: Failed to read stream"},
        {"corrupted JSON", [&] { writeText(root, "{\"component\": \"Probe\", \"version\": [11"); }, root,
         "Error: Error parsing JSON"},
        {"another version", [&] { replace("38", "37"); }, root,
         "version[2] is inconsistent: Expected 37, found 38; "
         "Error: Checkpointing preconditions do not hold true"},
        // The saved text reaches the terminal escaped, on the one line.
        {"another component", [&] { replace("\"Probe\"", "\"Pro\\nbe\\u001b\""); }, root,
         "component is inconsistent: Expected Pro\\x0abe\\x1b, found Probe; "
         "Error: Checkpointing preconditions do not hold true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(directory);
        errors.str("");
        Probe a, b;
        const loom::InterfaceMap map{{"top.a", &a}, {"top.b", &b}};
        ASSERT_TRUE(save(map));
        // Runs after the save, since the damage is done to the files that it has just written.
        c.damage();
        // Emptied so that the check at the end proves that the second object was restored after
        // the first was refused.
        b.checkpoint.state = State{};
        EXPECT_FALSE(restore(map));
        EXPECT_EQ(linesOf(errors.str()),
                  (std::vector<std::string>{"error: cannot restore the checkpoint object 'top.a' from " +
                                            quotedPath(c.file) + ": " + c.details}));
        EXPECT_EQ(b.checkpoint.state, checkpoint_test::sampleState()) << "the other object is still restored";
    }
}

TEST_F(CheckpointDriver, FoldersOfNoObjectAreWarnedAbout) {
    Probe a;
    // One probe is saved under two names, since the folders are named by the map's keys. The
    // restore below then knows just one of them.
    ASSERT_TRUE(save({{"top.a", &a}, {"top.gone", &a}}));
    // A folder too many gives a warning, yet the restore still counts as a success.
    EXPECT_TRUE(restore({{"top.a", &a}}));
    EXPECT_EQ(
        linesOf(errors.str()),
        (std::vector<std::string>{"warning: the checkpoint directory " + quotedPath(directory) +
                                  " holds 'top.gone', which is no checkpoint object of this platform"}));
}

TEST_F(CheckpointDriver, MessagesOfObjectsThatSucceedAreOneWarningLineEach) {
    Probe a, b;
    // The same routine serves both directions: it saves or restores the state through the stream
    // and then reports a message. One message ends with a newline and the other does not; both
    // must come out as one line.
    a.checkpoint.routine = [](StateCheckpoint& c) {
        c.describe(*c.openStream("root"));
        c.reportMessage(c.operation() == cp::SAVE ? "Warning: saved 3 of 4\n" : "Warning: restored 3 of 4");
    };
    const loom::InterfaceMap map{{"top.a", &a}, {"top.b", &b}};
    ASSERT_TRUE(save(map)) << errors.str();
    EXPECT_EQ(
        linesOf(errors.str()),
        (std::vector<std::string>{"warning: saving the checkpoint object 'top.a': Warning: saved 3 of 4"}));
    errors.str("");
    // Emptied to show that an object which reported a message has its state restored all the same.
    a.checkpoint.state = State{};
    ASSERT_TRUE(restore(map)) << errors.str();
    EXPECT_EQ(linesOf(errors.str()),
              (std::vector<std::string>{
                  "warning: restoring the checkpoint object 'top.a': Warning: restored 3 of 4"}));
    EXPECT_EQ(a.checkpoint.state, checkpoint_test::sampleState());
}

// Gives the same device and inode pair that the replaced fsync notes. A failed stat is reported
// with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::pair<dev_t, ino_t> fileId(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_dev, status.st_ino};
}

// The last member lists the parameters that the platform has, with their defaults; the parameters
// passed in are just those given a value.
rvx::checkpoint_platform platform(std::string program, loom::Params parameters) {
    return {std::move(program),
            std::move(parameters),
            {{"top.fill", "0"}, {"top.flag", "false"}, {"top.type", "0"}}};
}

TEST_F(CheckpointDriver, TheSavedPlatformIsRecordedBesideTheObjects) {
    Probe a;
    // The parameter top.flag is left at its default and must therefore not appear in the record,
    // which holds two parameters.
    const rvx::checkpoint_platform saved = platform("board", {{"top.type", "2"}, {"top.fill", "7"}});
    ASSERT_TRUE(rvx::save_checkpoint({{"top.a", &a}}, directory.string(), errors, &saved)) << errors.str();
    EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"top.a", "platform.json"}));
    std::istringstream text(textOf(directory / "platform.json"));
    loom::JSONValue record;
    ASSERT_TRUE(loom::JSONStreamReader(text).parse(record, false));
    EXPECT_EQ(record.objectSize(), 2u);
    EXPECT_EQ(record.get("program").getString(), "board");
    const loom::JSONValue& parameters = record.get("parameters");
    EXPECT_EQ(parameters.objectSize(), 2u);
    EXPECT_EQ(parameters.get("top.type").getString(), "2");
    EXPECT_EQ(parameters.get("top.fill").getString(), "7");
    // The map is empty, so no object's folder can be in the way and the failure comes from the
    // existing record alone.
    EXPECT_FALSE(rvx::save_checkpoint({}, directory.string(), errors, &saved))
        << "the record is never replaced";
    EXPECT_EQ(linesOf(errors.str()),
              (std::vector<std::string>{"error: cannot save the platform record into " +
                                        quotedPath(directory) + ": cannot make " +
                                        quotedPath(directory / "platform.json") + ": File exists"}));
}

// Each case restores a checkpoint of "board" saved with top.type=2 and
// top.fill=7: the restore goes on whatever the record says.
TEST_F(CheckpointDriver, ARestoreIntoAnotherPlatformIsOneWarning) {
    const fs::path record = directory / "platform.json";
    // Ends the warnings of the cases where the record is missing or unusable, so that nothing can
    // be compared.
    const std::string unchecked = "; it is restored without checking the platform it was saved from";
    struct Case {
        const char* what;
        rvx::checkpoint_platform now;
        std::function<void()> damage;
        std::vector<std::string> lines;
    };
    // Parameters not given count at their default on both sides, and differences are listed by
    // name. Saved were type 2 and fill 7; a platform given just flag=true therefore differs in
    // three: fill 7 against 0, flag false against true, type 2 against 0. Giving flag its default
    // false makes no difference.
    const Case cases[] = {
        {"the same values, one given at its default",
         platform("board", {{"top.type", "2"}, {"top.fill", "7"}, {"top.flag", "false"}}),
         [] {},
         {}},
        {"other values",
         platform("board", {{"top.flag", "true"}}),
         [] {},
         {"warning: the checkpoint " + quotedPath(directory) +
          " was saved from another platform and is restored all the same: top.fill=7 (now 0); "
          "top.flag=false (now true); top.type=2 (now 0)"}},
        {"another program and a parameter it does not have",
         rvx::checkpoint_platform{"other", {{"top.type", "2"}, {"top.fill", "7"}}, {}},
         [&] {
             // Adds a parameter that the restoring platform lacks. The other two are equal on both
             // sides, so the warning names just the program and this one.
             writeText(record,
                       "{\"program\": \"board\", \"parameters\": {\"top.type\": \"2\", "
                       "\"top.fill\": \"7\", \"top.gone\": \"1\"}}");
         },
         {"warning: the checkpoint " + quotedPath(directory) +
          " was saved from another platform and is restored all the same: program 'board' (now 'other'); "
          "top.gone=1 (now (no such parameter))"}},
        {"no record",
         platform("board", {}),
         [&] { fs::remove(record); },
         {"warning: the checkpoint directory " + quotedPath(directory) + " holds no 'platform.json'" +
          unchecked}},
        {"no JSON",
         platform("board", {}),
         [&] { writeText(record, "{\"program\": "); },
         {"warning: the checkpoint record " + quotedPath(record) + " is damaged (it is no JSON object)" +
          unchecked}},
        {"parameters of another type",
         platform("board", {}),
         [&] { writeText(record, "{\"program\": \"board\", \"parameters\": [1]}"); },
         {"warning: the checkpoint record " + quotedPath(record) +
          " is damaged (\"parameters\" is no JSON object)" + unchecked}},
        {"a folder",
         platform("board", {}),
         [&] {
             // The file has to go first, as a folder cannot be made under a name that is taken.
             fs::remove(record);
             fs::create_directory(record);
         },
         {"warning: the checkpoint record " + quotedPath(record) + " is damaged (not a regular file)" +
          unchecked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(directory);
        errors.str("");
        Probe a;
        const rvx::checkpoint_platform saved = platform("board", {{"top.type", "2"}, {"top.fill", "7"}});
        ASSERT_TRUE(rvx::save_checkpoint({{"top.a", &a}}, directory.string(), errors, &saved));
        c.damage();
        a.checkpoint.state = State{};
        // Expected to succeed in each case: a record that differs, is damaged or is missing leads
        // to a warning at most, and the object's state still comes back.
        EXPECT_TRUE(rvx::restore_checkpoint({{"top.a", &a}}, directory.string(), errors, &c.now));
        EXPECT_EQ(linesOf(errors.str()), c.lines);
        EXPECT_EQ(a.checkpoint.state, checkpoint_test::sampleState());
    }
}

// Files whose content is not on the device, and folders whose entries are
// not, may be lost with a crash or a power cut after "saved".
TEST_F(CheckpointDriver, EverythingASaveWroteIsSyncedBeforeItReturns) {
    Probe a, b;
    // Two levels deep in a directory that does not exist yet, so the save has to make both of
    // them.
    const fs::path made = directory / "made";
    const rvx::checkpoint_platform record = platform("board", {});
    // Other tests of this process add to the set, and a file system may use the inode of a deleted
    // file again, so old entries could hide a missing sync.
    g_synced.clear();
    ASSERT_TRUE(rvx::save_checkpoint({{"top.a", &a}, {"top.b", &b}}, made.string(), errors, &record))
        << errors.str();
    // The folders above it that the save made hold new entries too, up to
    // the one that existed.
    std::vector<fs::path> written{made, directory, directory.parent_path()};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(made)) written.push_back(entry);
    EXPECT_EQ(written.size(), 3u + 5u) << "two folders, a file in each and the record";
    // A rename keeps the inode, so a sync made under the partial name counts for the final path
    // looked up here.
    for (const fs::path& path : written) EXPECT_EQ(g_synced.count(fileId(path)), 1u) << path;
}

TEST_F(CheckpointDriver, ASyncThatFailsFailsTheSaveInOneLine) {
    // Used with a slash in front as the end of a path, which fits the directory itself but not the
    // files below it.
    const std::string name = directory.filename().string();
    // The message ends with the C library's own text for the error, so the expected line takes it
    // from there as well.
    const std::string ioError = std::strerror(EIO);
    struct Case {
        const char* what;
        // The end of the path whose sync fails, and how.
        std::string failing;
        int error;
        std::vector<std::string> lines;
        std::set<std::string> entries;
    };
    // The entries left show the order of the steps: top.a, top.b, the record, then the directory.
    // A failed sync ends the save, so when top.a's file fails top.b is absent too, unlike after a
    // failing routine. An object's partial folder is removed, while a record that could not be
    // synced stays. EINVAL, which fsync gives where syncing is not supported, counts as no
    // failure.
    const Case cases[] = {
        {"an object's file",
         "/.top.a.partial/root",
         EIO,
         {"error: cannot save the checkpoint object 'top.a' into " + quotedPath(directory) +
          ": cannot sync " + quotedPath(directory / ".top.a.partial" / "root") + ": " + ioError},
         {}},
        {"an object's folder",
         "/.top.b.partial",
         EIO,
         {"error: cannot save the checkpoint object 'top.b' into " + quotedPath(directory) +
          ": cannot sync " + quotedPath(directory / ".top.b.partial") + ": " + ioError},
         {"top.a"}},
        {"the record",
         "/platform.json",
         EIO,
         {"error: cannot save the platform record into " + quotedPath(directory) + ": cannot sync " +
          quotedPath(directory / "platform.json") + ": " + ioError},
         {"top.a", "top.b", "platform.json"}},
        {"the directory",
         "/" + name,
         EIO,
         {"error: cannot save into the checkpoint directory " + quotedPath(directory) + ": cannot sync " +
          quotedPath(directory) + ": " + ioError},
         {"top.a", "top.b", "platform.json"}},
        {"a file system without syncs", "", EINVAL, {}, {"top.a", "top.b", "platform.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(directory);
        errors.str("");
        g_syncFault = [&c](const std::string& path) {
            // The size is compared first, because the subtraction would otherwise wrap round and
            // compare would throw. An empty ending fits each path, which makes all syncs fail in
            // the last case.
            return path.size() >= c.failing.size() &&
                           path.compare(path.size() - c.failing.size(), c.failing.size(), c.failing) == 0
                       ? c.error
                       : 0;
        };
        Probe a, b;
        const rvx::checkpoint_platform record = platform("board", {});
        // The save must succeed exactly in the cases that expect no message.
        EXPECT_EQ(rvx::save_checkpoint({{"top.a", &a}, {"top.b", &b}}, directory.string(), errors, &record),
                  c.lines.empty());
        // Reset within the loop, because the function refers to this iteration's case and fsync is
        // replaced for the whole test program.
        g_syncFault = nullptr;
        EXPECT_EQ(linesOf(errors.str()), c.lines);
        EXPECT_EQ(entriesOf(directory), c.entries);
    }
}

TEST_F(CheckpointDriver, DirectoriesAreCheckedAtStartUp) {
    const std::string dir = directory.string();
    // The check does not make the directory: the restore check right below still finds it missing
    // and throws.
    EXPECT_EQ(rvx::checked_save_directory(dir), dir) << "a missing directory is made when the run ends";
    EXPECT_THROW(rvx::checked_restore_directory(dir), rvx::rvx_usage_error);
    fs::create_directories(directory);
    EXPECT_EQ(rvx::checked_save_directory(dir), dir);
    // An empty directory passes the check for a restore too.
    EXPECT_EQ(rvx::checked_restore_directory(dir), dir);
    writeText(directory / "kept", "mine");
    // Caught by hand instead of with EXPECT_THROW, so that the text of the message can be
    // compared.
    try {
        rvx::checked_save_directory(dir);
        ADD_FAILURE() << "a directory that holds something is taken";
    } catch (const rvx::rvx_usage_error& e) {
        EXPECT_EQ(std::string(e.what()), "invalid --save-checkpoint value " + quotedPath(directory) +
                                             ": the directory is not empty (nothing is overwritten)");
    }
    EXPECT_EQ(textOf(directory / "kept"), "mine");
    // An empty path and a regular file are refused for both directions.
    for (const std::string& bad : {std::string(), (directory / "kept").string()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(rvx::checked_save_directory(bad), rvx::rvx_usage_error);
        EXPECT_THROW(rvx::checked_restore_directory(bad), rvx::rvx_usage_error);
    }
}

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// A RAM device of 64 KiB from its factory, with a master on its window.
struct Ram {
    // The master is built on a port of the device, so dut has to be declared before cpu. The
    // device is configured and started here, and a Ram is ready for accesses once constructed.
    explicit Ram(const std::string& name)
        : dut(nms::new_RAMDevice_ComponentFactory(), name, {{"size", "65536"}},
              zrk_test::FakeScheduler::context()),
          cpu(name + "_cpu", dut.port("qfxbus")) {
        dut.configure();
        dut.start();
    }
    // Looks the device up under its component name; at() throws if nothing is published there, so
    // a wrong name cannot pass as null.
    quorix::CAInterface* debugInterface() { return dut.debugMap().at(dut.component().getName()); }

    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster cpu;
};

TEST_F(CheckpointDriver, MemoryContentsAndAReservationSurviveARoundTrip) {
    // Stands before the first Ram, whose constructor asks for FakeScheduler::context(), and
    // outlives both of them.
    zrk_test::FakeScheduler scheduler;
    {
        // The inner block destroys the first device and board before others of the same name are
        // made, so just the files carry the contents over.
        Ram ram("top:ram");
        qfx::testing::MonitorBoard board;
        ram.cpu.writeChecked("word", {0x40}, 0xCAFEF00D);
        // The device has 65536 bytes, so these eight, 0xFFF8 to 0xFFFF, are its last; a save that
        // stopped short would lose them.
        ram.cpu.writeChecked("last doubleword", {0xFFF8, 8}, 0x0123456789ABCDEF);
        // Takes a reservation and leaves it open, with no strex before the save.
        board.ldrex(1, 0x100);
        ASSERT_TRUE(save({{"top.ram", ram.debugInterface()}, {"top.monitor", &board.debugInterface()}}))
            << errors.str();
    }
    // A new device and a new board, on which neither a write nor an ldrex has been made.
    Ram ram("top:ram");
    qfx::testing::MonitorBoard board;
    ASSERT_TRUE(restore({{"top.ram", ram.debugInterface()}, {"top.monitor", &board.debugInterface()}}))
        << errors.str();
    ram.cpu.readChecked("word", {0x40}, 0xCAFEF00D);
    ram.cpu.readChecked("last doubleword", {0xFFF8, 8}, 0x0123456789ABCDEF);
    // This board has seen no ldrex, so the OK rests on the restored reservation.
    EXPECT_EQ(board.strex(1, 0x100, 5), qfx::Tx_Result(qfx::Tx_Result::OK));
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
