// The program's exit code and the status the process ends with.
#include "gen/rvx_exit_code.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps the texts of the information reports.
class RecordingReports : public rvx::rvx_report_handler_if {
public:
    // Each call of info_at_verbosity appends to both vectors, so texts[i] and levels[i] belong to
    // the same report.
    std::vector<std::string> texts;
    std::vector<int> levels;

    void set_verbosity(int) override {}
    // The same level as the reports expected below, 500.
    int get_verbosity() override { return 500; }
    void info(const char*, const char*, int, const char*, ...) override {}
    // The only method that records. A report made through info, warning, error or fatal would
    // leave no trace in texts.
    void info_at_verbosity(int verbosity, const char* type, const char* file, int, const char* format,
                           ...) override {
        EXPECT_STREQ(type, "SimulationEngine");
        EXPECT_STREQ(file, "gen/rvx_main_system");
        // vsnprintf cuts a longer text at 511 characters; the longest one expected here is under
        // 100.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        texts.push_back(text);
        levels.push_back(verbosity);
    }
    void warning(const char*, const char*, int, const char*, ...) override {}
    void error(const char*, const char*, int, const char*, ...) override {}
    void fatal(const char*, const char*, int, const char*, ...) override {}
};

// The records keep the order of the values and differ only in their number, so a case in the table
// needs to list nothing but integers.
std::vector<rvx::rvx_exitcode_record> codes(std::vector<int32_t> values) {
    std::vector<rvx::rvx_exitcode_record> records;
    for (int32_t v : values) records.push_back({v, "model", "", ""});
    return records;
}

// An aggregate, so the table fills it by position: four error counts, the retrieval switch, the
// reported codes, the expected result.
struct ExitCase {
    rvx::rvx_run_errors errors;
    bool retrieval;
    std::vector<int32_t> reported;
    int expected;
};

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, ComputesTheCode) {
    const ExitCase& c = GetParam();
    // The null report handler is part of the test: the code must be computed without anyone
    // listening.
    EXPECT_EQ(rvx::compute_exit_code(c.errors, c.retrieval, codes(c.reported), nullptr), c.expected);
}

// A non-zero count in any of the four places gives 1, whatever its size. A reported code replaces
// that only when it is higher: {4, 9, 2} gives 9, while -5 leaves 0 or 1 as it was. With retrieval
// off, 300 is ignored. The code is not cut to a byte here, so 300 stays 300.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitCodeTest,
    ::testing::Values(ExitCase{{0, 0, 0, 0}, true, {}, 0}, ExitCase{{1, 0, 0, 0}, true, {}, 1},
                      ExitCase{{0, 2, 0, 0}, true, {}, 1}, ExitCase{{0, 0, 1, 0}, true, {}, 1},
                      ExitCase{{0, 0, 0, 3}, true, {}, 1}, ExitCase{{0, 0, 0, 0}, true, {300}, 300},
                      ExitCase{{0, 0, 0, 0}, true, {-5}, 0}, ExitCase{{1, 0, 0, 0}, true, {-5}, 1},
                      ExitCase{{0, 0, 0, 0}, true, {4, 9, 2}, 9}, ExitCase{{0, 1, 0, 0}, false, {300}, 1},
                      ExitCase{{0, 0, 0, 0}, false, {300}, 0}));

TEST(ExitCodeReports, ReportsEachStepAtLevel500) {
    RecordingReports reports;
    // The counts 0, 1, 0, 1 add up to the 2 errors of the first text. The code then goes from 1 to
    // 300, and 300 - 256 = 44 is the byte in the last text.
    rvx::compute_exit_code({0, 1, 0, 1}, true, codes({300}), &reports);
    const std::vector<std::string> expected = {
        "sc_main(): 2 errors returned by the simulation, exitcode set to 1",
        "sc_main(): rvx_get_exitcode_list() provided exitcode 300",
        "sc_main(): current highest (most positive) exitcode found 300 (truncated to one byte 44)"};
    EXPECT_EQ(reports.texts, expected);
    EXPECT_EQ(reports.levels, std::vector<int>(3, 500));
}

TEST(ProcessExitStatus, NoFailureReadsAsSuccess) {
    // 256, 512 and -256 have a zero low byte, which a parent process would read as success, so
    // they become 255. 300 may stay, as its low byte is 44.
    const std::pair<int, int> cases[] = {{0, 0},     {1, 1},      {300, 300}, {256, 255},
                                         {512, 255}, {-256, 255}, {255, 255}};
    for (const auto& [code, status] : cases) {
        EXPECT_EQ(rvx::process_exit_status(code), status) << code;
        // Holds for each pair: the low byte is zero exactly when the code itself is zero.
        EXPECT_EQ((rvx::process_exit_status(code) & 0xFF) == 0, code == 0) << code;
    }
}

}  // namespace
