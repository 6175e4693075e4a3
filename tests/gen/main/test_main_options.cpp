// The program entry's option extraction: what stays for the export layer and
// what the entry keeps.
#include "gen/rvx_main_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Extracted {
    rvx::rvx_main_settings settings;
    rvx::rvx_main_extraction result;
    std::vector<std::string> kept;
    // Starts true, so a call that removes nothing, and thus leaves no tail to look at, counts as
    // nulled.
    bool tail_nulled = true;
};

// Takes the arguments by value because the extraction gets writable pointers into these strings.
// They live until the function returns, which is why the kept ones are copied into strings of
// their own.
Extracted extract(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Extracted e;
    e.result = rvx::extract_main_options(static_cast<int>(argv.size()), argv.data(), e.settings);
    // After an error neither kept nor the tail is looked at: kept stays empty and tail_nulled
    // stays true.
    if (!e.result.error.empty()) return e;
    for (int i = 0; i < e.result.argc; ++i) e.kept.push_back(argv[i]);
    // Looks at the places between the new count and the old one. With {"prog", "-Q", "5000",
    // "foo"} the new count is 2, so argv[2] and argv[3] must be null.
    for (size_t i = e.result.argc; i < argv.size(); ++i) e.tail_nulled = e.tail_nulled && argv[i] == nullptr;
    return e;
}

// Filled by position. Cases that don't set the ticks expect 10000 for the quantum and 100 for the
// latency, the values the settings start with.
struct OptionCase {
    std::vector<std::string> args;
    std::vector<std::string> kept;
    double quantum;
    double latency;
    bool retrieval;
    bool version;
    const char* log;  // null: none
};

class MainOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(MainOptionsTest, KeepsTheRestInOrder) {
    const OptionCase& c = GetParam();
    Extracted e = extract(c.args);
    // Stops the case here on an error, since extract fills in nothing to compare then.
    ASSERT_EQ(e.result.error, "");
    EXPECT_EQ(e.kept, c.kept);
    EXPECT_TRUE(e.tail_nulled);
    EXPECT_EQ(e.settings.quantum_ticks, c.quantum);
    EXPECT_EQ(e.settings.min_sync_latency_ticks, c.latency);
    EXPECT_EQ(e.settings.exitcode_retrieval, c.retrieval);
    EXPECT_EQ(e.settings.version_only, c.version);
    // Compares presence first, so a log file that is set when none is expected fails too.
    EXPECT_EQ(e.settings.log_file.has_value(), c.log != nullptr);
    if (c.log) {
        EXPECT_EQ(*e.settings.log_file, c.log);
    }
}

// A value may follow as the next argument or after an equals sign, for the short names as well.
// The last of several wins: -M 50 and then --min-sync-latency=60 gives 60. Only whole names match,
// so -Q5, -l and --versionx stay in the kept list, as does --set with its value. The upper limit
// itself, 1000000000000000, is accepted.
INSTANTIATE_TEST_SUITE_P(
    Vectors, MainOptionsTest,
    ::testing::Values(
        OptionCase{{"prog"}, {"prog"}, 10000, 100, true, false, nullptr},
        OptionCase{{"prog", "-Q", "5000", "foo", "--log=r.txt", "bar"},
                   {"prog", "foo", "bar"},
                   5000,
                   100,
                   true,
                   false,
                   "r.txt"},
        OptionCase{
            {"prog", "--quantum=0", "-M", "1000000000000000"}, {"prog"}, 0, 1e15, true, false, nullptr},
        OptionCase{{"prog", "-Q=7", "-M=3"}, {"prog"}, 7, 3, true, false, nullptr},
        OptionCase{{"prog", "-M", "50", "--min-sync-latency=60"}, {"prog"}, 10000, 60, true, false, nullptr},
        OptionCase{{"prog", "-Q5", "x"}, {"prog", "-Q5", "x"}, 10000, 100, true, false, nullptr},
        OptionCase{{"prog", "--log", "a.txt", "--log", "b.txt"}, {"prog"}, 10000, 100, true, false, "b.txt"},
        OptionCase{{"prog", "-l", "f"}, {"prog", "-l", "f"}, 10000, 100, true, false, nullptr},
        OptionCase{{"prog", "--disable-model-exitcode", "--version", "--set", "a=1"},
                   {"prog", "--set", "a=1"},
                   10000,
                   100,
                   false,
                   true,
                   nullptr},
        OptionCase{{"prog", "--versionx"}, {"prog", "--versionx"}, 10000, 100, true, false, nullptr}));

// The middle of the message for a refused tick count; the tests put the option's name before it
// and the quoted value after it.
const std::string kNeeds = "needs a whole tick count from 0 to 1000000000000000, not ";

struct ErrorCase {
    std::vector<std::string> args;
    std::string error;
};

class MainOptionErrorsTest : public ::testing::TestWithParam<ErrorCase> {};

// Compares the whole message, including the line break at its end.
TEST_P(MainOptionErrorsTest, NamesTheProgramAndTheOption) {
    EXPECT_EQ(extract(GetParam().args).result.error, GetParam().error);
}

// The first mistake is the one reported: -Q=-2 is named although -M after it lacks its argument. A
// long value is cut to 200 characters, here the minus sign and 199 of the 300 nines, with the dots
// placed after the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Vectors, MainOptionErrorsTest,
    ::testing::Values(ErrorCase{{"prog", "foo", "-Q"}, "prog: option '-Q' requires an argument\n"},
                      ErrorCase{{"prog", "--log"}, "prog: option '--log' requires an argument\n"},
                      ErrorCase{{"prog", "-Q", "-5"}, "prog: option '-Q' " + kNeeds + "'-5'\n"},
                      ErrorCase{{"prog", "--min-sync-latency=-1"},
                                "prog: option '--min-sync-latency' " + kNeeds + "'-1'\n"},
                      ErrorCase{{"prog", "-Q=-2", "-M"}, "prog: option '-Q' " + kNeeds + "'-2'\n"},
                      ErrorCase{
                          {"prog", "--quantum=-" + std::string(300, '9')},
                          "prog: option '--quantum' " + kNeeds + "'-" + std::string(199, '9') + "'...\n"}));

// Every value that is not a whole number of ticks in range.
TEST(MainOptions, RefusesTicksThatAreNoWholeNumberInRange) {
    // A general number parser such as strtod would take several of these, among them 1e300, nan,
    // inf, " 7", +7 and 0x10. The empty string counts as an argument that was given, so it is
    // refused for its value and not as missing. 1000000000000001 is one above the limit, and the
    // last value does not fit in 64 bits.
    for (const char* value : {"abc", "", "12x", "1e300", "1.5", "nan", "inf", " 7", "+7", "0x10",
                              "1000000000000001", "99999999999999999999999"}) {
        // One short and one long name, so both settings are covered and the message must repeat
        // the name as it was written.
        for (const char* option : {"-Q", "--min-sync-latency"}) {
            EXPECT_EQ(extract({"prog", option, value}).result.error,
                      std::string("prog: option '") + option + "' " + kNeeds + "'" + value + "'\n");
        }
    }
}

// The layer prints the help, so a mistake in the entry's own options does not stop it.
TEST(MainOptions, HelpWinsOverAMistake) {
    struct HelpCase {
        std::vector<std::string> args;
        std::vector<std::string> kept;
    };
    // The help option comes once after the mistake and once before it, so its place must not
    // matter. The faulty option is still taken out, together with its refused value: -Q and -5 are
    // both gone from the kept list.
    for (const HelpCase& c : {HelpCase{{"prog", "-Q", "-5", "--help"}, {"prog", "--help"}},
                              HelpCase{{"prog", "-h", "--log"}, {"prog", "-h"}}}) {
        Extracted e = extract(c.args);
        EXPECT_EQ(e.result.error, "");
        EXPECT_EQ(e.kept, c.kept);
    }
}

}  // namespace
