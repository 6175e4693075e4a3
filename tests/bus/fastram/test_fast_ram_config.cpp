// The configuration record made from GLINTRUN_FASTRAM, master enabling, and
// the paths that end the process.
#include "bus/fastram/fast_ram.h"
#include "bus/fastram/fast_ram_config.h"
#include "runtime/process_singleton.h"
#include "tests/support/process_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using FastRAM::FastRAMConfig;
using FastRAM::Settings;

constexpr const char* kVariable = "GLINTRUN_FASTRAM";

// Sets GLINTRUN_FASTRAM (or unsets it) for the test's lifetime.
class FastRamVariable {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not outlive a later setenv or unsetenv. An absent value unsets the variable, while an empty
    // string leaves it set but empty, so the two cases stay distinct.
    explicit FastRamVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv(kVariable)) saved_ = old;
        if (value)
            ::setenv(kVariable, value->c_str(), 1);
        else
            ::unsetenv(kVariable);
    }
    // Puts back the state found at construction: the saved text, or no variable at all if there
    // was none.
    ~FastRamVariable() {
        if (saved_)
            ::setenv(kVariable, saved_->c_str(), 1);
        else
            ::unsetenv(kVariable);
    }

private:
    // Empty when the variable was not set at construction, which differs from holding an empty
    // string.
    std::optional<std::string> saved_;
};

// One setting of the variable (std::nullopt means unset) with the validity and file name that the
// record must then show.
struct VariableCase {
    std::optional<std::string> value;
    bool valid;
    std::string fileName;
};

// Builds the record directly instead of through getConfig(), since the process-wide record is made
// once and could not follow the changing variable. The switch words match in mixed case, and a
// value that is no switch word is taken as the file name, blanks included.
TEST(FastRamConfigRecord, ReadsTheVariable) {
    const std::string longName(5000, 'n');
    const VariableCase cases[] = {
        {"on", true, "FastRAM.cfg"},
        {"TRUE", true, "FastRAM.cfg"},
        {"Yes", true, "FastRAM.cfg"},
        {"1", true, "FastRAM.cfg"},
        {"off", false, ""},
        {"0", false, ""},
        {"", false, ""},
        {std::nullopt, false, ""},
        {"my fast.cfg", true, "my fast.cfg"},
        {longName, true, longName.substr(0, FastRAM::kFileNameLength)},
    };
    for (const VariableCase& c : cases) {
        FastRamVariable variable(c.value);
        // Must come after `variable`, because the constructor reads the environment.
        const FastRAMConfig config;
        EXPECT_EQ(config.valid(), c.valid) << c.value.value_or("(unset)");
        EXPECT_EQ(config.fileName(), c.fileName) << c.value.value_or("(unset)");
    }
}

TEST(FastRamConfigRecord, ProcessRecordIsMadeOnceFromTheVariable) {
    // A process of its own, so that the record is made here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so neither setenv reaches the other tests. The
    // variable changes to "off" after the first getConfig() call; a record that was read again
    // would turn invalid, and the child would then exit with 1.
    EXPECT_EXIT(
        {
            ::setenv(kVariable, "first.cfg", 1);
            FastRAMConfig& config = FastRAM::getConfig();
            ::setenv(kVariable, "off", 1);
            const bool same = &FastRAM::getConfig() == &config && config.valid() &&
                              std::strcmp(config.fileName(), "first.cfg") == 0;
            std::exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// With no ids no master is enabled. An id matches anywhere in the name and with its case: "cpu" is
// found in "top.cpu0.bus_master" although it was added second, but not in "top.CPU0".
TEST(FastRamConfigMasters, EnabledByAnIdInTheName) {
    Settings settings(4096);
    EXPECT_FALSE(settings.masterEnabled("top.cpu0.bus_master"));
    settings.addMasterId("dma");
    settings.addMasterId("cpu");
    EXPECT_TRUE(settings.masterEnabled("top.cpu0.bus_master"));
    EXPECT_TRUE(settings.masterEnabled("dma"));
    EXPECT_FALSE(settings.masterEnabled("top.CPU0"));

    Settings all(4096);
    all.addMasterId(FastRAM::kAllMasters);
    EXPECT_TRUE(all.masterEnabled("anything"));
}

// An id of 100 characters is shortened, not refused: the first 63 are kept.
TEST(FastRamConfigMasters, IdsAreCutTo63Characters) {
    Settings settings(4096);
    const std::string id(100, 'm');
    settings.addMasterId(id.c_str());
    EXPECT_EQ(settings.masterId(0), id.substr(0, 63));
}

TEST(FastRamConfigMasters, DisabledMasterIsReportedWhenTracing) {
    Settings settings(4096);
    settings.addMasterId("cpu");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.masterEnabled("gpu"));
    // Called while the first capture is still running, so that whatever switching the trace on
    // prints lands in `before` and the second capture holds the report line alone.
    settings.setTrace(true);
    const std::string before = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.masterEnabled("gpu"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FastRAM: Disable master 'gpu'\n");
    EXPECT_EQ(before.find("Disable"), std::string::npos);
}

// Writes a configuration file into the test's temporary folder.
std::string writeConfigFile(const char* name, const char* text) {
    const std::string path = testing::TempDir() + name;
    std::FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
    return path;
}

// The paths that end the process run it in a process of its own.
class FastRamConfigExit : public testing::Test {
protected:
    // Set before each test, because GoogleTest restores its flags when a test ends. The threadsafe
    // style starts the test program anew for the child, so no record or singleton from earlier
    // tests is carried over.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Base 0x4000000 is 64 Mb, the start of slab 1, and S turns thread safety off. No exit is
// expected, so this runs in the test's own process.
TEST_F(FastRamConfigExit, GoodFileIsReadAndReturns) {
    const std::string path = writeConfigFile("fast_ram_good.cfg", "# slab 1\n+ 4000000 4000000\nS\n");
    Settings settings(4096);
    settings.readConfiguration(path.c_str());
    EXPECT_TRUE(settings.isStorage(1));
    EXPECT_FALSE(settings.threadSafe());
}

// Acquires the fast RAM as the first bus master of a run does, with
// GLINTRUN_FASTRAM naming `fileName`, in a process of its own (which makes
// its configuration record here); exits with 0 when the file was taken. The
// guard ends a process that hangs instead of ending.
void acquireFastRam(const std::string& fileName) {
    zrk_test::endAfter(std::chrono::seconds(30), "the fast RAM's acquisition hung");
    ::setenv(kVariable, fileName.c_str(), 1);
    // Makes the record, so it has to follow the setenv. Exit code 2 keeps a rejected variable
    // apart from the code 1 that the tests expect of a configuration failure.
    if (!FastRAM::getConfig().valid()) std::_Exit(2);
    const ProcessSingleton::Pointer<FastRAM::BusMaster> fastRam(FastRAM::kFastRAMSingletonName);
    std::exit(0);
}

// Three faulty lines give three reports and one closing message: an unknown code, a size of 0x1000
// that is no multiple of the 0x4000000 slab size, and an M without an id. The expected text is a
// regular expression searched for in the child's stderr.
TEST_F(FastRamConfigExit, EveryErrorIsReportedBeforeTheExit) {
    const std::string path = writeConfigFile("fast_ram_bad.cfg", "x\n+ 4000000 1000\nM\n");
    EXPECT_EXIT(acquireFastRam(path), testing::ExitedWithCode(1),
                "Line 1, Unrecognised code 'x'\n"
                "FastRAM: ERROR in Storage - range size must be aligned to slab size\n"
                ".*Line 3, .*'M'\n"
                "FastRAM: ERROR - exit because of configuration failure in '" +
                    path + "'\n$");
}

// The anchors make this message the whole of stderr, so no closing "exit because" line may follow
// it.
TEST_F(FastRamConfigExit, UnopenableFileEndsTheRun) {
    EXPECT_EXIT(acquireFastRam("/nonexistent/FastRAM.cfg"), testing::ExitedWithCode(1),
                "^FastRAM: ERROR - Could not open '/nonexistent/FastRAM.cfg': No such file or directory\n$");
}

// `name` holds a real escape byte, while `shown` holds the four characters \x1b. Plain string
// matchers are used because the bracket and the backslash would have a meaning of their own in a
// regular expression.
TEST_F(FastRamConfigExit, TheFileNameReachesTheTerminalEscaped) {
    const std::string name = "fast_ram_\x1b[2J.cfg";
    const std::string shown = testing::TempDir() + "fast_ram_\\x1b[2J.cfg";
    const std::string path = writeConfigFile(name.c_str(), "x\n");
    EXPECT_EXIT(
        acquireFastRam(path), testing::ExitedWithCode(1),
        testing::EndsWith("FastRAM: ERROR - exit because of configuration failure in '" + shown + "'\n"));
    // The added byte names a file that was not written, which leads to the open error instead of a
    // line error.
    EXPECT_EXIT(
        acquireFastRam(path + "\x07"), testing::ExitedWithCode(1),
        testing::StrEq("FastRAM: ERROR - Could not open '" + shown + "\\x07': No such file or directory\n"));
}

// Called directly, readConfiguration signals the failure by throwing EndProcess, so no child
// process is needed.
TEST_F(FastRamConfigExit, EmptyFileNameEndsTheRun) {
    Settings settings(4096);
    testing::internal::CaptureStderr();
    EXPECT_THROW(settings.readConfiguration(""), ProcessSingleton::EndProcess);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FastRAM: ERROR - Configuration file name should not be empty.\n");
}

}  // namespace
