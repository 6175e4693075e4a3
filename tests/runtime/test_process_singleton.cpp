/*
 * Checks that Pointer hands out one shared object per name, both from a table private to the
 * process and from a registry library loaded at run time. Private tables are found through a
 * directory in shared memory, where each process's entry holds its id, its start time and its
 * table's address. The tests plant or damage directory words through DirectoryView, then construct
 * a Pointer and look at what it leaves behind. Cases that end the process or need untouched
 * process-wide state run in a child, which finds the same directory through the environment.
 */
#include "runtime/object_table.h"
#include "runtime/process_directory.h"
#include "runtime/process_singleton.h"
#include "runtime/singleton_registry.h"

#include "tests/runtime/fixtures/directory_view.h"
#include "tests/runtime/fixtures/fresh_process.h"
#include "tests/runtime/fixtures/modules_dir.h"
#include "tests/runtime/fixtures/shared_object.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using ProcessSingleton::ObjectTable;
using ProcessSingleton::Pointer;
using ProcessSingleton::ProcessDirectory;

// Given to GLINTRUN_SINGLETON_REGISTRY by the tests that want the library used.
constexpr const char* kRegistryLibrary = ZRK_TEST_REGISTRY_LIBRARY;

// Counts its live instances, so a test can tell a shared object from a second one and see when the
// last reference destroys it. Copying would upset the count: the implicit copy constructor does
// not add to live, but the copy's destructor still subtracts.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() { --live; }
    uint64_t payload[4] = {};
};

// Takes 512 bytes against Counted's 32, so asking for one name with both types gives two different
// sizes.
struct Bigger {
    uint64_t payload[64] = {};
};

// Used where only the number of names matters, not what the objects hold.
struct Tiny {
    char c = 0;
};

// Each test works on a directory and semaphore of its own, which the fresh
// processes it starts inherit through the environment; the test removes both.
class ProcessObjects : public ::testing::Test {
protected:
    // Carries the directory name from a test to the processes it starts; while it is set, SetUp
    // takes its value instead of making a new name.
    static constexpr const char* kDirectoryVariable = "ZRK_TEST_PROCESS_DIRECTORY";

    // Runs in the test program and again in each fresh process. Both must end up with the same
    // directory name, or the child would work on an empty directory of its own and the parent's
    // checks afterwards would prove nothing.
    void SetUp() override {
        startDeathTestsAfresh();
        if (const char* inherited = std::getenv(kDirectoryVariable)) {
            directory = inherited;
        } else {
            // The process id keeps test programs running at the same time apart, and the serial
            // keeps the tests of one program apart: process 4321 uses zrk_test_objects_4321_0,
            // then zrk_test_objects_4321_1.
            static int serial = 0;
            directory = "zrk_test_objects_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
            setenv(kDirectoryVariable, directory.c_str(), 1);
        }
        // Has to come before the first Pointer or open of the test, which would otherwise go to
        // whatever name was in force before.
        ProcessDirectory::useNameForTesting(directory);
        // Keeps the registry library out, so objects live in the private table and the directory.
        // Tests of the library override this after set-up.
        setenv("GLINTRUN_USE_SINGLETON_REGISTRY", "0", 1);
    }
    void TearDown() override {
        // The result is ignored because the object is often gone already: releasing the last
        // Pointer removes the directory when no other process has an entry.
        shm_unlink(directory.c_str());
        unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");
        // If this stayed set, the next test's SetUp would take it for an inherited name and reuse
        // this test's directory.
        unsetenv(kDirectoryVariable);
    }

    // Creates the directory and adds an entry for another process.
    void addForeignEntry(uint64_t pid, uint64_t startTime, uint64_t table = 0x1000) {
        // Opening creates the directory with a valid header if there is none; closing with false
        // leaves it in place, even without entries, and gives up the lock.
        ProcessDirectory::open().close(false);
        DirectoryView view(directory);
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(view.valid());
        view.addEntry(pid, startTime, table);
    }
    // An entry of a process that is still running.
    void addLiveEntry() { addForeignEntry(1, initStartTime()); }
    // Process 1 stands for a running process other than the test. An entry counts as live only if
    // both id and start time match, so the real start time is needed here.
    static uint64_t initStartTime() { return ProcessSingleton::processStartTime(1); }

    // Returns the table address recorded for this process, or null if the directory is absent or
    // has no entry with this id. Only the id is compared, not the start time. The address means
    // something in this process alone, which is why other processes' entries are never turned into
    // pointers here.
    ObjectTable* ownTable() {
        DirectoryView view(directory);
        for (uint64_t i = 0; view.valid() && i < view.count(); ++i)
            if (view.entry(i)[0] == static_cast<uint64_t>(getpid()))
                return reinterpret_cast<ObjectTable*>(view.entry(i)[2]);
        return nullptr;
    }

    // Goes to shm_open and shm_unlink as it stands, without the leading slash that POSIX
    // recommends; Linux C libraries accept that.
    std::string directory;
};

// Opts out of the private names that every test program starts with.
TEST(ProcessDirectoryNames, AreNamedAfterTheUserUnlessATestChoosesOthers) {
    // The name is process-wide, so the one in force is saved and put back at the end. The checks
    // in between are EXPECTs, which carry on after a failure, so the restore is still reached. For
    // user 1000 the expected name is GLW_GLB_ObjectRegistry1000.
    const std::string chosen = ProcessDirectory::name();
    ProcessDirectory::useNameForTesting("");
    const std::string perUser = "GLW_GLB_ObjectRegistry" + std::to_string(getuid());
    EXPECT_EQ(ProcessDirectory::name(), perUser);
    EXPECT_NE(chosen, perUser);
    ProcessDirectory::useNameForTesting(chosen);
}

// The second construction finds the name and only raises the count: two references, one live
// Counted. Leaving the block drops both references, and the second drop destroys the object.
TEST_F(ProcessObjects, OneObjectPerNameWithReferenceCounts) {
    {
        Pointer<Counted> first("GlobalData");
        Pointer<Counted> second("GlobalData");
        EXPECT_FALSE(first.usesRegistryLibrary());
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(Counted::live, 1);
        ObjectTable* table = ownTable();
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->findByName("GlobalData"), nullptr);
        EXPECT_EQ(table->findByName("GlobalData")->references, 2u);
        EXPECT_EQ(table->findByName("GlobalData")->size, sizeof(Counted));
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(ProcessObjects, ReleasingTheLastObjectLeavesTheDirectoryAndStartsAfresh) {
    ObjectTable* firstTable;
    {
        Pointer<Counted> object("FastRAM");
        firstTable = ownTable();
        ASSERT_NE(firstTable, nullptr);
    }
    // Reads the first table after its last object has gone, so a closed table has to stay in
    // memory. This also explains why the next one must have a different address.
    EXPECT_TRUE(firstTable->closed);
    EXPECT_FALSE(DirectoryView::exists(directory));
    Pointer<Counted> again("FastRAM");
    ObjectTable* secondTable = ownTable();
    ASSERT_NE(secondTable, nullptr);
    EXPECT_NE(secondTable, firstTable);
    EXPECT_EQ(secondTable->count, 1u);
}

// Process 1's entry outlives this process's own, so releasing the last object here may take out
// only the entry of this process and not the directory itself.
TEST_F(ProcessObjects, TheDirectoryStaysWhileOtherProcessesHaveEntries) {
    addLiveEntry();
    { Pointer<Counted> object("FastRAMConfig"); }
    ASSERT_TRUE(DirectoryView::exists(directory));
    DirectoryView view(directory);
    ASSERT_EQ(view.count(), 1u);
    EXPECT_EQ(view.entry(0)[0], 1u);
}

// The Pointer is built in static storage by placement new, so its destructor never runs and the
// reference is never dropped. The entry can therefore only disappear through what happens as the
// process ends. The check on ownTable shows that the entry was there to begin with.
TEST_F(ProcessObjects, AProcessThatExitsHoldingObjectsLeavesTheDirectory) {
    addLiveEntry();
    EXPECT_IN_FRESH_PROCESS({
        // Held until the process ends, like a pointer that is never released.
        alignas(Pointer<Counted>) static unsigned char storage[sizeof(Pointer<Counted>)];
        new (storage) Pointer<Counted>("GlobalData");
        ASSERT_NE(ownTable(), nullptr);
    });
    // Only the other process's entries remain (the fresh process added its own
    // copy of that entry when it ran this test's set-up).
    DirectoryView view(directory);
    ASSERT_TRUE(view.valid());
    ASSERT_GE(view.count(), 1u);
    // The number of entries is left open, but none may carry the id of the process that has ended.
    for (uint64_t i = 0; i < view.count(); ++i) EXPECT_EQ(view.entry(i)[0], 1u);
}

TEST_F(ProcessObjects, EntriesOfDeadAndEarlierProcessesArePurged) {
    // Waiting for the child reaps it, so its id no longer belongs to a process when the entry is
    // judged.
    const pid_t child = fork();
    if (child == 0) std::_Exit(0);
    waitpid(child, nullptr, 0);
    addForeignEntry(static_cast<uint64_t>(child), 5);
    // The right id with a start time one too high is an entry of some other process that had this
    // id.
    addForeignEntry(static_cast<uint64_t>(getpid()), ProcessSingleton::processStartTime(getpid()) + 1);
    addForeignEntry(1, initStartTime() + 1);  // the id now belongs to a later process
    addLiveEntry();
    Pointer<Counted> object("GlobalData");
    DirectoryView view(directory);
    // Of the four planted entries only the live one survives, and it moves to index 0; this
    // process's new entry follows at index 1 with its true start time.
    ASSERT_EQ(view.count(), 2u);
    EXPECT_EQ(view.entry(0)[0], 1u);
    EXPECT_EQ(view.entry(1)[0], static_cast<uint64_t>(getpid()));
    EXPECT_EQ(view.entry(1)[1], ProcessSingleton::processStartTime(getpid()));
}

TEST_F(ProcessObjects, AFullDirectoryRefusesAFurtherProcess) {
    addLiveEntry();
    {
        // Fills the remaining places with entries that all look live, so purging cannot free one.
        DirectoryView view(directory);
        while (view.count() < ProcessDirectory::kMaxProcesses) view.addEntry(1, initStartTime(), 0x1000);
    }
    try {
        Pointer<Counted> object("GlobalData");
        // Reached only if the construction did not throw.
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EPERM);
        EXPECT_NE(std::string(e.what()).find("directory full"), std::string::npos) << e.what();
    }
    DirectoryView view(directory);
    EXPECT_EQ(view.count(), ProcessDirectory::kMaxProcesses);
    // A refusal must leave this word at zero, since the next process to open the directory reports
    // a nonzero value here as damage.
    EXPECT_EQ(view.word(2045), 0u);
    // The refused construction must not leave an object behind.
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(ProcessObjects, StaleEntriesNeverFillTheDirectory) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(0);
    waitpid(child, nullptr, 0);
    ProcessDirectory::open().close(false);
    {
        DirectoryView view(directory);
        // Fills every place with stale entries of two kinds: odd indexes name a process that has
        // ended, even ones give process 1 a wrong start time. The construction can succeed only if
        // both kinds are purged before the directory is judged full.
        for (size_t i = 0; i < ProcessDirectory::kMaxProcesses; ++i) {
            if (i % 2)
                view.addEntry(static_cast<uint64_t>(child), 5, 0x1000);
            else
                view.addEntry(1, initStartTime() + 1, 0x1000);
        }
    }
    Pointer<Counted> object("GlobalData");
    DirectoryView view(directory);
    ASSERT_EQ(view.count(), 1u);
    EXPECT_EQ(view.entry(0)[0], static_cast<uint64_t>(getpid()));
}

// An entry with this process's id and start time is left by an earlier
// program image of the process when it calls exec; its address is not followed.
TEST_F(ProcessObjects, AnOwnEntryThatIsNoTableOfThisProcessIsReplaced) {
    // Readable memory of the right type that was never set up as this process's table, so a test
    // of whether the address can be read is not enough to reject it.
    static const ObjectTable notATable{};
    // Covers a misaligned address, two page-aligned ones, of which the shift gives
    // 0xfffffffffffff000, and the object above.
    const uint64_t addresses[] = {1, 0xdeadbeef000, ~uint64_t{0} << 12,
                                  reinterpret_cast<uint64_t>(&notATable)};
    // The object released at the end of a round takes the directory with it, so each round starts
    // with its planted entry alone.
    for (const uint64_t address : addresses) {
        addForeignEntry(static_cast<uint64_t>(getpid()), ProcessSingleton::processStartTime(getpid()),
                        address);
        Pointer<Counted> object("GlobalData");
        ObjectTable* table = ownTable();
        ASSERT_NE(table, nullptr);
        EXPECT_NE(reinterpret_cast<uint64_t>(table), address);
        EXPECT_EQ(table->findByName("GlobalData")->object, object.get());
        DirectoryView view(directory);
        // One entry, not two: the bad entry was replaced and not kept beside the new one.
        EXPECT_EQ(view.count(), 1u) << std::hex << address;
    }
}

// Starts a child process that holds the directory lock for `holdFor` (or
// until it is killed); returns the child's id once it holds the lock.
pid_t holdDirectoryInChild(std::chrono::milliseconds holdFor) {
    // The child writes its byte only after open has returned, so the parent's read returns once
    // the lock is taken. The caller must wait for the child.
    int ready[2];
    // Callers check for an id above zero, so this ends the test there.
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        ProcessDirectory held = ProcessDirectory::open();
        (void)!write(ready[1], "x", 1);
        std::this_thread::sleep_for(holdFor);
        held.close(false);
        // Leaves without running the exit handlers and static destructors that the child copied
        // from the test program.
        std::_Exit(0);
    }
    char byte;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return child;
}

// The child's 1500 ms begin slightly before the parent starts its clock, so the wait is measured
// against 1300 ms. That still lies beyond one second, so a wait that gave up or broke the lock at
// that point would fail.
TEST_F(ProcessObjects, ALockHeldByALiveProcessIsWaitedForPastOneSecond) {
    const pid_t child = holdDirectoryInChild(std::chrono::milliseconds(1500));
    ASSERT_GT(child, 0);
    const auto start = std::chrono::steady_clock::now();
    ProcessDirectory::open().close(false);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The child would sleep for 30 seconds, so finishing within 0.5 shows that its death freed the
// lock. Waiting for the child first makes sure it is really gone before the clock starts.
TEST_F(ProcessObjects, ALockLeftByAKilledHolderIsFreeAtOnce) {
    const pid_t child = holdDirectoryInChild(std::chrono::seconds(30));
    ASSERT_GT(child, 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    zrk_test::ProcessClock clock;
    Pointer<Counted> object("GlobalData");
    EXPECT_LT(clock.seconds(), 0.5);
    EXPECT_NE(object.get(), nullptr);
}

TEST_F(ProcessObjects, ADamagedHeaderIsResetWithAWarning) {
    // Each row overwrites one header word: 2 and 3 hold the directory and table sizes, 5 the
    // number of entries, and 2045 must be zero. The count is tried just past the limit and at the
    // largest value, which would slip under an upper limit if it were read as a signed -1.
    const struct {
        size_t word;
        uint64_t value;
        const char* reason;
    } cases[] = {
        {2, 0x4000, "table type mismatch"},
        {3, 32768, "pointer type mismatch"},
        {2045, 1, "unexpected handle in memory"},
        {5, ProcessDirectory::kMaxProcesses + 1, "process count out of range"},
        {5, ~uint64_t{0}, "process count out of range"},
    };
    for (const auto& c : cases) {
        // The previous round's object removed the directory when it was released, so this makes a
        // sound header and only the word changed next is wrong.
        ProcessDirectory::open().close(false);
        DirectoryView(directory).word(c.word) = c.value;
        // Capture starts before the construction, which prints the warning, and ends after the
        // release, so the exact comparison also rules out any other output from either.
        testing::internal::CaptureStderr();
        {
            Pointer<Counted> object("GlobalData");
            DirectoryView view(directory);
            EXPECT_EQ(view.count(), 1u);
            EXPECT_EQ(view.word(2), ProcessDirectory::kDirectorySize);
            EXPECT_EQ(view.word(3), ProcessDirectory::kTableSize);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: process object directory \"" + directory +
                                                              "\" was damaged (" + c.reason +
                                                              ") and has been reset\n");
    }
}

// Creates the directory object as user `uid` with `mode`, as another local
// user could before this user's first start.
void createDirectoryObjectAs(uid_t uid, const std::string& name, mode_t mode) {
    // The change of user happens in a child because a process that gives up root this way cannot
    // take it back. Exit code 2 means the user could not be changed, 3 that the object could not
    // be made. O_EXCL refuses an existing object, so callers must unlink the name first.
    const pid_t child = fork();
    if (child == 0) {
        if (setuid(uid) != 0) std::_Exit(2);
        const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        // shm_open applies the umask: with 022, a mode of 0666 would come out as 0644. Setting the
        // mode again gives the object exactly what the case asks for.
        std::_Exit(fd >= 0 && fchmod(fd, mode) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "could not create the object as user " << uid;
}

// The expected messages below spell this number out, so the two have to change together.
constexpr uid_t kNobody = 65534;

// The creator makes the object with the given mode, then the victim tries to use it. The problem
// is the text expected after "not used: " in the error.
struct OwnershipCase {
    bool needsRoot;
    uid_t creator;
    uid_t victim;
    mode_t mode;
    std::string problem;
};

// The object is refused before it is mapped, with exit code 1.
TEST_F(ProcessObjects, ADirectoryObjectOtherUsersControlIsRefused) {
    const uid_t self = geteuid();
    // Write permission for the group alone is enough for a refusal, as 0620 shows. The fourth case
    // breaks both the owner and the mode rule and expects the owner's message, so that one takes
    // precedence. In the last case the open itself fails, so there is no owner or mode to report.
    const OwnershipCase cases[] = {
        {false, self, self, 0666, "other users may write to it (mode 0666)"},
        {false, self, self, 0620, "other users may write to it (mode 0620)"},
        {true, kNobody, 0, 0644, "it belongs to user 65534, not to this user (0)"},
        {true, 0, kNobody, 0666, "it belongs to user 0, not to this user (65534)"},
        {true, 0, kNobody, 0600, "it exists and this user may not open it"},
    };
    for (const auto& c : cases) {
        // Skips only this row, so the cases with the user's own objects are still tested without
        // root.
        if (c.needsRoot && self != 0) {
            std::printf("skipped: a second user id needs root (%s)\n", c.problem.c_str());
            continue;
        }
        shm_unlink(directory.c_str());
        createDirectoryObjectAs(c.creator, directory, c.mode);
        // If the user cannot be changed, the child aborts, and death by a signal cannot be
        // mistaken for the expected exit code 1. Eq compares the whole error output, not just a
        // part of it.
        EXPECT_EXIT(
            {
                if (c.victim != self && setuid(c.victim) != 0) std::abort();
                Pointer<Counted> object("GlobalData");
            },
            ::testing::ExitedWithCode(1),
            ::testing::Eq("ERROR: process object directory \"" + directory + "\" not used: " + c.problem +
                          "\n"));
        struct stat st;
        const int fd = shm_open(directory.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fstat(fd, &st), 0);
        close(fd);
        // A new shared-memory object has size zero until someone sets its size, so zero here shows
        // the refusal came before any set-up.
        EXPECT_EQ(st.st_size, 0) << "the object was written to";
    }
}

TEST_F(ProcessObjects, ANewDirectoryObjectIsPrivateToItsUser) {
    // With the umask cleared, the mode the code asks for is the mode the object gets. A umask of
    // 077 would turn even 0666 into 0600 and hide a mode that is too open. It is process-wide, so
    // it is put back straight after.
    const mode_t previous = umask(0);
    ProcessDirectory::open().close(false);
    umask(previous);
    const int fd = shm_open(directory.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

// The first Pointer records 32 bytes for the name and the second asks for 512; the pair must not
// end up sharing one object.
TEST_F(ProcessObjects, ASizeMismatchEndsTheProcess) {
    EXPECT_EXIT(
        {
            Pointer<Counted> object("GlobalData");
            Pointer<Bigger> other("GlobalData");
        },
        ::testing::KilledBySignal(SIGABRT), "FATAL ERROR: GLINTRUN - ObjectRegistry \"type mismatch\"");
}

// The names object0 to object679 fill all 680 places, and the vector keeps every Pointer alive so
// that none is given back. The line printed in between shows that the 680th still fitted and that
// the next name caused the end.
TEST_F(ProcessObjects, The681stNameEndsTheProcess) {
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<Pointer<Tiny>>> objects;
            for (size_t i = 0; i < ObjectTable::kCapacity; ++i)
                objects.push_back(std::make_unique<Pointer<Tiny>>(("object" + std::to_string(i)).c_str()));
            std::fprintf(stderr, "%zu acquired\n", objects.size());
            Pointer<Tiny> oneTooMany("object680");
        },
        ::testing::KilledBySignal(SIGABRT),
        "680 acquired\nFATAL ERROR: GLINTRUN - ObjectRegistry \"registry full\"");
}

// Runs each test twice: with false on the private table, with true on the registry library.
class ObjectTables : public ProcessObjects, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Has to come first, because it sets the switch to "0" and the library case then removes
        // it; an unset switch means the library is used.
        ProcessObjects::SetUp();
        if (GetParam()) {
            unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");
            setenv("GLINTRUN_SINGLETON_REGISTRY", kRegistryLibrary, 1);
        }
    }
    void TearDown() override {
        unsetenv("GLINTRUN_SINGLETON_REGISTRY");
        ProcessObjects::TearDown();
    }
};

// The first name has 24 letters and is refused, the second has 23 and is accepted. One live object
// at the end shows that the refused call left nothing behind and that the two later pointers share
// theirs.
TEST_P(ObjectTables, NamesLongerThan23CharactersAreRefused) {
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_THROW(Pointer<Counted>("ABCDEFGHIJKLMNOPQRSTUVWX"), std::invalid_argument);
        Pointer<Counted> longest("ABCDEFGHIJKLMNOPQRSTUVW");
        EXPECT_EQ(longest.usesRegistryLibrary(), GetParam());
        Pointer<Counted> same("ABCDEFGHIJKLMNOPQRSTUVW");
        EXPECT_EQ(longest.get(), same.get());
        EXPECT_EQ(Counted::live, 1);
    });
}

// dlmopen loads the library into a namespace of its own, with its own static variables, so
// whatever the two copies share must come through something process-wide. The chosen directory
// name is such a static, which is why the second copy has to be told it before it acquires
// anything. Its release drops one of two references, so the first copy's object and its value must
// survive.
TEST_P(ObjectTables, ASecondCopyOfTheCodeSharesTheObjects) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a second sanitizer runtime cannot be loaded into another namespace";
#endif
    EXPECT_IN_FRESH_PROCESS({
        static int shared;
        registerSingleton("test.SharedKey", &shared);
        Pointer<SharedTestObject> own("GlobalData");
        own->value = 1234;

        const std::string path = std::string(ZRK_TEST_MODULES_DIR) + "/libruntime_second_copy.so";
        void* copy = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW);
        ASSERT_NE(copy, nullptr) << dlerror();
        auto useDirectory = reinterpret_cast<void (*)(const char*)>(dlsym(copy, "second_copy_use_directory"));
        auto find = reinterpret_cast<void* (*)(const char*)>(dlsym(copy, "second_copy_find_singleton"));
        auto acquire = reinterpret_cast<void* (*)(const char*)>(dlsym(copy, "second_copy_acquire"));
        auto object = reinterpret_cast<void* (*)(void*)>(dlsym(copy, "second_copy_object"));
        auto release = reinterpret_cast<void (*)(void*)>(dlsym(copy, "second_copy_release"));
        ASSERT_TRUE(useDirectory && find && acquire && object && release);

        useDirectory(directory.c_str());
        EXPECT_EQ(find("test.SharedKey"), &shared);
        void* theirs = acquire("GlobalData");
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(object(theirs), own.get());
        EXPECT_EQ(static_cast<SharedTestObject*>(object(theirs))->value, 1234u);
        release(theirs);
        EXPECT_EQ(own->value, 1234u);
    });
}

// The suffixes become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and needs each to be unique.
INSTANTIATE_TEST_SUITE_P(PrivateAndLibrary, ObjectTables, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RegistryLibrary" : "PrivateTable";
                         });

// Runs a pointer's construction in a fresh process and returns what it wrote to
// standard error.
class RegistryLibraryLoading : public ProcessObjects {};

// The warning is compared with the end of the output, since other text may come before it. The
// size is asserted first because the subtraction would otherwise wrap around. Finding the same
// position from both ends shows that it was printed once, although two pointers were constructed.
TEST_F(RegistryLibraryLoading, AMissingLibraryIsReportedOnceAndThePrivateTableServes) {
    EXPECT_IN_FRESH_PROCESS({
        unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");
        setenv("GLINTRUN_SINGLETON_REGISTRY", "/nonexistent/velk_singleton_registry.so", 1);
        testing::internal::CaptureStderr();
        Pointer<Counted> first("GlobalData");
        Pointer<Counted> second("GlobalData");
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(first.usesRegistryLibrary());
        EXPECT_EQ(first.get(), second.get());
        const std::string warning =
            "\nThe velk_singleton_registry dynamic library was not found.\n"
            "For improved robustness, either copy the library in the executable folder\n"
            "or set the env. variable GLINTRUN_SINGLETON_REGISTRY to the full library path.\n"
            "WARNING: Continuing without the shared object registry library.\n";
        ASSERT_GE(text.size(), warning.size());
        EXPECT_EQ(text.substr(text.size() - warning.size()), warning);
        EXPECT_EQ(text.find(warning), text.rfind(warning));
    });
}

// The library here does load but lacks the function looked up in it, so a different warning is
// due, along with the name of the missing symbol. The object still comes from the private table.
TEST_F(RegistryLibraryLoading, ALibraryWithoutTheEntryIsReported) {
    EXPECT_IN_FRESH_PROCESS({
        unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");
        setenv("GLINTRUN_SINGLETON_REGISTRY",
               (std::string(ZRK_TEST_MODULES_DIR) + "/probe_anchor.so").c_str(), 1);
        testing::internal::CaptureStderr();
        Pointer<Counted> object("GlobalData");
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(object.usesRegistryLibrary());
        EXPECT_NE(text.find("velk_getSingletonRegistry"), std::string::npos) << text;
        EXPECT_NE(text.find("\nSymbols are missing from the velk_singleton_registry library\n"
                            "Are you using the most updated library? Did you set the correct library path?\n"
                            "If yes, please contact Glintworks support.\n"
                            "WARNING: Continuing without the shared object registry library.\n"),
                  std::string::npos)
            << text;
    });
}

TEST_F(RegistryLibraryLoading, TheSwitchDecidesWhetherTheLibraryIsUsed) {
    // Unset counts as on, and a word that is not recognised, such as "maybe", counts as off
    // without any message.
    const struct {
        const char* value;
        bool uses;
    } cases[] = {{nullptr, true}, {"yes", true}, {"1", true}, {"0", false}, {"off", false}, {"maybe", false}};
    for (const auto& c : cases) {
        // Each value gets a process of its own, so no choice made for an earlier value carries
        // over. The directory must exist exactly when the library is not used, which shows that
        // the library takes the directory's place and is not merely added to it.
        EXPECT_IN_FRESH_PROCESS({
            setenv("GLINTRUN_SINGLETON_REGISTRY", kRegistryLibrary, 1);
            if (c.value)
                setenv("GLINTRUN_USE_SINGLETON_REGISTRY", c.value, 1);
            else
                unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");
            testing::internal::CaptureStderr();
            Pointer<Counted> object("GlobalData");
            EXPECT_EQ(object.usesRegistryLibrary(), c.uses) << (c.value ? c.value : "(unset)");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(DirectoryView::exists(directory), !c.uses);
        });
    }
}

}  // namespace
