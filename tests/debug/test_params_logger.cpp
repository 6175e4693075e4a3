// The parameter log: when it records, how it keeps a value's history, how
// it is dumped, and the process-wide record that holds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "debug/core/global_data.h"
#include "runtime/process_singleton.h"
#include "golden_file.h"

namespace {

// Follows the log from recording to output: whether the environment lets it record, how repeated
// values of a parameter are merged, and where a dump goes. The fixture switches logging on before
// each test; tests then change the variables midway, since the logger goes by their current state.
// fill() produces one fixed log whose dump several tests compare with the same golden text. The
// last test works without the fixture and looks at the record shared by the whole process.
class ParamsLog : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("GLINTRUN_LOGPARAMS_FILE");
        setenv("GLINTRUN_LOGPARAMS", "1", 1);
    }
    // Runs even if an assertion ended the test early, so neither the variables nor the temporary
    // files are left behind.
    void TearDown() override {
        unsetenv("GLINTRUN_LOGPARAMS");
        unsetenv("GLINTRUN_LOGPARAMS_FILE");
        for (const std::string& file : files_) std::remove(file.c_str());
    }

    // Named after the process, so that runs side by side never share a file.
    std::string tempFile(const char* name) {
        files_.push_back(testing::TempDir() + "params_log_" + std::to_string(getpid()) + "_" + name);
        return files_.back();
    }

    // A file that cannot be opened reads as empty text and so fails a comparison with expected
    // contents.
    static std::string readFile(const std::string& name) {
        std::ifstream file(name);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The golden log: instance "B" sorts before "a" (byte order).
    static void fill(ParamsLogger& logger) {
        // Two different values of one parameter are joined as "1 -> 2".
        logger.logParameter("a", "mode", "1");
        logger.logParameter("a", "mode", "2");
        // The values "", "5" and "" leave just "5": an empty value neither starts a history nor
        // extends it.
        logger.logParameter("a", "size", "");
        logger.logParameter("a", "size", "5");
        logger.logParameter("a", "size", "");
        logger.logParameter("B", "rate", "9600");
        loom::logParametersIfRequested(logger, "a", {{"name", "x"}});
    }

    std::vector<std::string> files_;
};

TEST_F(ParamsLog, EnabledByAnyValueButEmptyAndZero) {
    struct Case {
        const char* value;  // null: unset
        bool enabled;
    };
    // Only the exact text "0" and the empty text switch logging off; "00" and even "false" switch
    // it on.
    for (Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true},
                   Case{"false", true}, Case{"yes", true}, Case{"00", true}}) {
        if (c.value)
            setenv("GLINTRUN_LOGPARAMS", c.value, 1);
        else
            unsetenv("GLINTRUN_LOGPARAMS");
        EXPECT_EQ(ParamsLogger::isEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
        // A new logger for each case, as entries from an earlier one would spoil the count of 1 or
        // 0.
        ParamsLogger logger;
        logger.logParameter("i", "p", "v");
        EXPECT_EQ(logger.entries().size(), c.enabled ? 1u : 0u);
    }
}

TEST_F(ParamsLog, KeepsTheHistoryOfALoggedValueAndDumpsTheGoldenText) {
    ParamsLogger logger;
    fill(logger);
    EXPECT_EQ(logger.entries().at("a").at("mode"), "1 -> 2");
    EXPECT_EQ(logger.entries().at("a").at("size"), "5");
    std::ostringstream out;
    logger.dump(out);
    EXPECT_EQ(out.str(), readGolden("params_log.txt"));
}

TEST_F(ParamsLog, DisabledLoggingWritesNothingAndTouchesNoFile) {
    ParamsLogger logger;
    // Filled while logging is still on, so the silence checked below comes from the switch and not
    // from an empty log.
    fill(logger);
    const std::string file = tempFile("disabled");
    { std::ofstream(file) << "before"; }
    // The file exists and is the configured target. Opening it for writing would already truncate
    // it, so finding "before" shows that it was not opened that way.
    setenv("GLINTRUN_LOGPARAMS_FILE", file.c_str(), 1);
    setenv("GLINTRUN_LOGPARAMS", "0", 1);

    std::ostringstream out;
    logger.dumpIfEnabled(out);
    logger.dumpToFile(file);
    // Neither the configured file nor the fallback to standard output may be used while logging is
    // off.
    testing::internal::CaptureStdout();
    logger.dumpToConfiguredDestination();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(readFile(file), "before");
}

TEST_F(ParamsLog, DumpToAFileReplacesItsContents) {
    ParamsLogger logger;
    fill(logger);
    const std::string file = tempFile("replace");
    { std::ofstream(file) << "old contents that are longer than the log itself ...................."; }
    // The old contents are longer than the log, so writing over them without truncating would
    // leave a tail behind.
    logger.dumpToFile(file);
    EXPECT_EQ(readFile(file), readGolden("params_log.txt"));

    setenv("GLINTRUN_LOGPARAMS_FILE", file.c_str(), 1);
    { std::ofstream(file) << "stale"; }
    logger.dumpToConfiguredDestination();
    EXPECT_EQ(readFile(file), readGolden("params_log.txt"));
}

TEST_F(ParamsLog, ConfiguredDestinationFallsBackToStandardOutput) {
    ParamsLogger logger;
    fill(logger);

    // An empty file name counts as none, so the log goes to standard output without an error
    // message.
    setenv("GLINTRUN_LOGPARAMS_FILE", "", 1);
    testing::internal::CaptureStdout();
    logger.dumpToConfiguredDestination();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), readGolden("params_log.txt"));

    // The name reaches the terminal escaped.
    const std::string missing = testing::TempDir() + "no/such/\x1b[2Jdirectory/params.log";
    // The escape byte of the name has to appear as the four characters \x1b; printed raw, the
    // sequence would act on the terminal instead of being shown.
    const std::string shown = testing::TempDir() + "no/such/\\x1b[2Jdirectory/params.log";
    // The directory does not exist, so opening fails. The message goes to standard error and the
    // log itself to standard output, which keeps the log free of the message.
    setenv("GLINTRUN_LOGPARAMS_FILE", missing.c_str(), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    logger.dumpToConfiguredDestination();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ParamsLogger: Unable to open file '" + shown + "'");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), readGolden("params_log.txt"));

    testing::internal::CaptureStderr();
    // Called directly with the same name, dumpToFile() reports the failure in the same words.
    logger.dumpToFile(missing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ParamsLogger: Unable to open file '" + shown + "'");
}

TEST_F(ParamsLog, EmptyLogDumpsNothing) {
    std::ostringstream out;
    // The fixture has logging switched on, so the empty output is due to the missing entries
    // alone.
    ParamsLogger().dump(out);
    EXPECT_EQ(out.str(), "");
}

TEST(GlobalData, IsOneProcessWideRecordWithTheLogAndItsInitialFields) {
    ParamsLogger& log = loom::getGlobalData();
    EXPECT_EQ(&log, &loom::getGlobalData());

    // The second holder finds the record by its name. Comparing the address of its log with the
    // one from getGlobalData() shows that no second record was created.
    ProcessSingleton::Pointer<loom::GlobalData> second(loom::kGlobalDataName);
    EXPECT_EQ(&second->paramsLog, &log) << "a second holder finds the same record";
    EXPECT_EQ(second->reserved16, 0u);
    EXPECT_EQ(second->reserved32, 7u);
}

}  // namespace
