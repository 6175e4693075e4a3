// The configuration file, read line by line into fresh settings.
#include "bus/fastram/fast_ram_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using FastRAM::Settings;

// 41960 bytes are 40.98 kb, so the expected 40 shows that the size is rounded down.
constexpr size_t kOwnerSize = 40 * 1024 + 1000;  // reported as 40 kb

// Printed when tracing is switched on for the first time in a Settings object, and not again after
// a Q and another T. With 40 address bits and 64 Mb slabs, the last slab starts at 0xfffc000000.
constexpr const char* kFirstReport =
    "FastRAM: CONSTRUCTED\n"
    "FastRAM: Address space size = 40 bits\n"
    "FastRAM: Slab size          = 64 Mb\n"
    "FastRAM: Page size          = 4 kb\n";

// Printed whenever a T switches tracing from off to on; a T while tracing is already on prints
// nothing.
constexpr const char* kEveryReport =
    "FastRAM: Singleton size     = 40 kb\n"
    "FastRAM: Default GlobalMonitor configuration...\n"
    "FastRAM:   GlobalMonitor.number_of_monitors                             = 16\n"
    "FastRAM:   GlobalMonitor.log2_granule_size                              = 6\n"
    "FastRAM:   GlobalMonitor.match_secure_state                             = true\n"
    "FastRAM:   GlobalMonitor.match_access_width                             = false\n"
    "FastRAM:   GlobalMonitor.apply_access_width_criteria_to_non_excl_stores = true\n"
    "FastRAM:   GlobalMonitor.clear_on_stex_success                          = true\n"
    "FastRAM:   GlobalMonitor.clear_on_stex_address_mismatch                 = true\n"
    "FastRAM:   GlobalMonitor.clear_on_store_from_same_master                = false\n"
    "FastRAM:   GlobalMonitor.clear_on_atomic_from_same_master               = true\n";

// What one readLines call gave: its returned error count and the exact text of both streams.
struct Outcome {
    unsigned long errors;
    std::string out;
    std::string err;
};

// Reads `text` as a configuration file into `settings`, capturing both streams.
Outcome readText(Settings& settings, const std::string& text) {
    // Both captures start before the read and are both collected after it. GoogleTest allows one
    // capture per stream at a time, so one left open would break the next call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.errors = settings.readLines(text);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
}

// Settings with tracing already on, so that a case sees only its own lines.
std::unique_ptr<Settings> tracedSettings() {
    // The T goes through readText, whose captures swallow the report that it prints. A later "Q"
    // and "T" in the same settings therefore show kEveryReport without kFirstReport.
    auto settings = std::make_unique<Settings>(kOwnerSize);
    readText(*settings, "T\n");
    return settings;
}

// Slab 0 aliased with slabs 2, 4, ... 18: the ninth pair does not fit.
std::string nineAliasPairs() {
    std::string text;
    // The higher base moves up two slabs a turn: 0x8000000 for i = 1, 0x40000000 (slab 16) for i =
    // 8 and 0x48000000 (slab 18) for i = 9. A slab lies free between neighbouring higher ranges,
    // so they never touch.
    for (uint64_t i = 1; i <= 9; ++i) {
        char line[64];
        // The longest line, "= 0 48000000 4000000" with its newline, takes 21 characters and fits
        // the buffer. The cast gives the argument the type that %lx demands.
        std::snprintf(line, sizeof line, "= 0 %lx 4000000\n",
                      static_cast<unsigned long>(i * 2 * FastRAM::kSlabSize));
        text += line;
    }
    return text;
}

// The same id is repeated on purpose: equal ids are not merged, so every line counts towards the
// table's limit.
std::string masterLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "M cpu\n";
    return text;
}

std::string repeated(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

// One configuration text with the exact output, error output and error count it must give when
// tracing is already on. `name` becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct FileCase {
    const char* name;
    std::string text;
    std::string out;
    std::string err;
    unsigned long errors;
};

// The end address is inclusive: 0x4000000 + 0x4000000 - 1 = 0x7ffffff, shown with the top 8 of the
// 40 bits before the underscore. It must stay above kTracedCases, which copies it during dynamic
// initialisation, and that runs in order of definition within a file.
const std::string kAddSlab1 = "FastRAM: Add range 0x00_04000000...00_07ffffff\n";

// An add or remove that changes no flag prints nothing, hence the single line for a repeated "+".
// In SizeWrapsAround, 0x8000000 + 0xfffffffffc000000 wraps in 64 bits to 0x4000000, so a check of
// the sum alone would accept it. Seventeen M lines print seventeen trace lines although the last
// id is refused, as the trace comes before the limit is reported. ControlOrBrokenCode passes its
// length of 9 because the text contains a null byte that would otherwise end it. The newline
// belongs to a line, so an empty line is reported as code \x0a.
const FileCase kTracedCases[] = {
    {"Comment", "# + 4000000 4000000\n", "", "", 0},
    {"EmptyLine", "#\n\nT\n", "", "FastRAM: ERROR - Line 2, Unrecognised code '\\x0a'\n", 1},
    // The file's bytes reach the terminal escaped.
    {"ControlOrBrokenCode", std::string("\x1b[2J\n\0\n\xff\n", 9), "",
     "FastRAM: ERROR - Line 1, Unrecognised code '\\x1b'\n"
     "FastRAM: ERROR - Line 2, Unrecognised code '\\x00'\n"
     "FastRAM: ERROR - Line 3, Unrecognised code '\\xff'\n",
     3},
    {"LeadingBlank", " T\n", "", "FastRAM: ERROR - Line 1, Unrecognised code ' '\n", 1},
    {"LowerCaseCode", "t\n", "", "FastRAM: ERROR - Line 1, Unrecognised code 't'\n", 1},
    {"AddSlab", "+ 4000000 4000000\n", kAddSlab1, "", 0},
    {"AddSlabTwice", "+ 4000000 4000000\n+0x4000000 0x4000000\n", kAddSlab1, "", 0},
    {"AddThenRemove", "+ 4000000 4000000\n- 4000000 4000000\n- 4000000 4000000\n",
     kAddSlab1 + "FastRAM: Remove range 0x00_04000000...00_07ffffff\n", "", 0},
    {"AddTopSlab", "+ fffc000000 4000000\n", "FastRAM: Add range 0xff_fc000000...ff_ffffffff\n", "", 0},
    {"BaseUnaligned", "+ 1000 4000000\n", "",
     "FastRAM: ERROR in Storage - range base must be aligned to slab size\n", 1},
    {"SizeUnaligned", "+ 4000000 1000\n", "",
     "FastRAM: ERROR in Storage - range size must be aligned to slab size\n", 1},
    {"SizeZero", "- 4000000 0\n", "", "FastRAM: ERROR in Storage - range cannot be empty\n", 1},
    {"BaseOutside", "+ 10000000000 4000000\n", "",
     "FastRAM: ERROR in Storage - range base outside of address space size\n", 1},
    {"SizeOutside", "+ fffc000000 8000000\n", "",
     "FastRAM: ERROR in Storage - range size outside of address space size\n", 1},
    {"SizeWrapsAround", "+ 8000000 fffffffffc000000\n", "",
     "FastRAM: ERROR in Storage - range size outside of address space size\n", 1},
    {"AliasTouching", "= 0 8000000 8000000\n",
     "FastRAM: Add range 0x00_00000000...00_07ffffff\n"
     "FastRAM: Add range 0x00_08000000...00_0fffffff\n"
     "FastRAM: Alias range 0x00_00000000...00_07ffffff <=> 0x00_08000000...00_0fffffff\n",
     "", 0},
    {"AliasInLineOrder", "= 8000000 0 4000000\n",
     "FastRAM: Add range 0x00_08000000...00_0bffffff\n"
     "FastRAM: Add range 0x00_00000000...00_03ffffff\n"
     "FastRAM: Alias range 0x00_08000000...00_0bffffff <=> 0x00_00000000...00_03ffffff\n",
     "", 0},
    {"AliasOverlapping", "= 0 4000000 8000000\n", "",
     "FastRAM: ERROR in Storage - aliased ranges cannot be empty, equal or overlapping\n", 1},
    {"AliasEqual", "= 4000000 4000000 4000000\n", "",
     "FastRAM: ERROR in Storage - aliased ranges cannot be empty, equal or overlapping\n", 1},
    {"AliasEmpty", "= 0 4000000 0\n", "",
     "FastRAM: ERROR in Storage - aliased ranges cannot be empty, equal or overlapping\n", 1},
    {"AliasBaseUnaligned", "= 0 4001000 4000000\n", "",
     "FastRAM: ERROR in Storage - aliased range bases must be aligned to slab size\n", 1},
    {"AliasSizeUnaligned", "= 0 8000000 1000\n", "",
     "FastRAM: ERROR in Storage - aliased range size must be aligned to slab size\n", 1},
    {"AliasOverflows", "= 0 fffc000000 8000000\n", "",
     "FastRAM: ERROR in Storage - aliased range overflows address space size\n", 1},
    {"SeventeenthMaster", masterLines(17),
     repeated("FastRAM: Enable masters with an id containing 'cpu'\n", 17),
     "FastRAM: ERROR - too many master ids\n", 1},
    {"MasterAll", "M ALL\n", "FastRAM: Enable ALL masters\n", "", 0},
    {"MasterFirstWord", "M\tdma0 cpu\n", "FastRAM: Enable masters with an id containing 'dma0'\n", "", 0},
    {"MasterWithControlBytes", "M cpu\x1b]0;x\x07\n",
     "FastRAM: Enable masters with an id containing 'cpu\\x1b]0;x\\x07'\n", "", 0},
    {"AllocateRam", "A\nD\n",
     "FastRAM: WARNING - option 'A' is now deprecated and will be removed in the next release.\n"
     "FastRAM: Allocate RAM\n"
     "FastRAM: Use platform DMI\n",
     "", 0},
    {"SingleThreaded", "S\n", "FastRAM: Configured for single-threaded use only\n", "", 0},
    {"GlobalMonitorWarning", "g\n",
     "FastRAM: WARNING: Global monitor configuration may not match IP being modelled.\n", "", 0},
    {"TraceWhileTracing", "T\n", "", "", 0},
    {"TraceOffThenOn", "Q\nQ\nT\n", std::string("FastRAM: Trace disabled\n") + kEveryReport, "", 0},
    {"UnreadableStorage", "+ zz 4000000\n- 4000000\n", "",
     "FastRAM: ERROR - Line 1, Expected base and size in hexadecimal after code '+'\n"
     "FastRAM: ERROR - Line 2, Expected base and size in hexadecimal after code '-'\n",
     2},
    {"UnreadableAlias", "= 0 8000000\n", "",
     "FastRAM: ERROR - Line 1, Expected two bases and a size in hexadecimal after code '='\n", 1},
    {"MasterWithoutWord", "M\nM \t\n", "",
     "FastRAM: ERROR - Line 1, Expected a master id after code 'M'\n"
     "FastRAM: ERROR - Line 2, Expected a master id after code 'M'\n",
     2},
    // Characters past the 255th of a line are dropped, and lines are counted.
    {"LongCommentLine",
     "#" + std::string(254, 'x') + "+ 4000000 4000000\n" + "#" + std::string(254, 'x') + "S\n\n", "",
     "FastRAM: ERROR - Line 3, Unrecognised code '\\x0a'\n", 1},
    {"ErrorsDoNotStopReading", "x\n+ 4000000 4000000\ny", kAddSlab1,
     "FastRAM: ERROR - Line 1, Unrecognised code 'x'\nFastRAM: ERROR - Line 3, Unrecognised code 'y'\n", 2},
};

class ConfigFileLines : public testing::TestWithParam<FileCase> {};

TEST_P(ConfigFileLines, PrintAndCountAsGiven) {
    const FileCase& c = GetParam();
    auto settings = tracedSettings();
    const Outcome outcome = readText(*settings, c.text);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.errors, c.errors);
}

// Uses the row's name as the suffix in place of an index, so that a failure names its row.
INSTANTIATE_TEST_SUITE_P(FastRamConfig, ConfigFileLines, testing::ValuesIn(kTracedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts from untraced settings, unlike the table's rows, to see the first part of the report. The
// first T prints both parts, Q prints its own line, and the second T prints the second part alone.
TEST(FastRamConfigFile, TraceReportFirstPartOnce) {
    Settings settings(kOwnerSize);
    const Outcome outcome = readText(settings, "T\nQ\nT\n");
    EXPECT_EQ(outcome.out,
              std::string(kFirstReport) + kEveryReport + "FastRAM: Trace disabled\n" + kEveryReport);
    EXPECT_EQ(outcome.errors, 0u);
}

// Without a T, the storage, alias, master and S lines take effect silently. The warnings for A and
// g do not depend on tracing, but the "Allocate RAM" line that follows the warning in a traced run
// is absent here.
TEST(FastRamConfigFile, UntracedLinesPrintOnlyWarnings) {
    Settings settings(kOwnerSize);
    const Outcome outcome = readText(settings, "+ 4000000 4000000\n= 0 8000000 8000000\nM ALL\nS\nA\ng\n");
    EXPECT_EQ(outcome.out,
              "FastRAM: WARNING - option 'A' is now deprecated and will be removed in the next release.\n"
              "FastRAM: WARNING: Global monitor configuration may not match IP being modelled.\n");
    EXPECT_EQ(outcome.errors, 0u);
}

// The first line marks slabs 0 to 3, as 0x10000000 / 0x4000000 = 4, and the second clears slabs 1
// and 2. The last line marks the top slab, whose range ends exactly at the end of the address
// space.
TEST(FastRamConfigFile, StorageFlagsFollowTheLines) {
    Settings settings(kOwnerSize);
    readText(settings, "+ 0 10000000\n- 4000000 8000000\n+ fffc000000 4000000\n");
    const bool expected[] = {true, false, false, true};
    for (size_t slab = 0; slab < 4; ++slab) EXPECT_EQ(settings.isStorage(slab), expected[slab]) << slab;
    // The first slab past the added range, which would be set if the end were counted as
    // inclusive.
    EXPECT_FALSE(settings.isStorage(4));
    EXPECT_TRUE(settings.isStorage(FastRAM::kSlabCount - 1));
}

// The "#" and 254 blanks fill the 255 characters that are kept, so the tail starts at the first
// dropped one. Were it read as a line of its own, it would mark slab 1. The D after it must still
// be read as a new line without an error.
TEST(FastRamConfigFile, LongLineTailIsNeverDispatched) {
    Settings settings(kOwnerSize);
    const std::string tail = "+ 4000000 4000000 S";
    const Outcome outcome = readText(settings, "#" + std::string(254, ' ') + tail + "\nD\n");
    EXPECT_EQ(outcome.errors, 0u);
    EXPECT_FALSE(settings.isStorage(1));
    EXPECT_TRUE(settings.threadSafe());
}

// Alias entries hold slab numbers, not addresses: the eighth pair has its higher base at
// 0x40000000, which is slab 16, and spans one slab. The ninth is refused with a single error and
// leaves the count as it was.
TEST(FastRamConfigFile, AliasTableKeepsEightPairsAndTheirStorage) {
    auto settings = tracedSettings();
    const Outcome nine = readText(*settings, nineAliasPairs());
    EXPECT_EQ(nine.err, "FastRAM: ERROR in Storage - alias range table full\n");
    EXPECT_EQ(nine.errors, 1u);
    // Stops the test on a wrong count, since the alias(7) below needs all eight entries to exist.
    ASSERT_EQ(settings->aliasCount(), FastRAM::kAliasCount);
    const FastRAM::AliasEntry& last = settings->alias(7);
    EXPECT_EQ(last.lowerBase, 0u);
    EXPECT_EQ(last.higherBase, 16u);
    EXPECT_EQ(last.slabs, 1u);
    // The refused ninth pair still marked its ranges.
    EXPECT_TRUE(settings->isStorage(18));

    // The eighth pair again with its bases swapped. It is recognised as already present whatever
    // the order of its bases, and before the full table is reported, so it gives no error. Nothing
    // is traced either, as its slabs are already marked.
    const Outcome repeat = readText(*settings, "= 40000000 0 4000000\n");
    EXPECT_EQ(repeat.errors, 0u);
    EXPECT_EQ(repeat.out, "");
    EXPECT_EQ(settings->aliasCount(), FastRAM::kAliasCount);
}

// Checks the defaults first, so that a flag seen afterwards is known to come from the lines. One S
// clears both threadSafe and globalMonitorLocking, A sets allocateRam, and the Q undoes the T
// before it.
TEST(FastRamConfigFile, SettingsCodesChangeTheirFlags) {
    Settings settings(kOwnerSize);
    EXPECT_TRUE(settings.threadSafe());
    EXPECT_TRUE(settings.globalMonitorLocking());
    EXPECT_FALSE(settings.allocateRam());
    readText(settings, "A\nS\nT\nQ\n");
    EXPECT_FALSE(settings.threadSafe());
    EXPECT_FALSE(settings.globalMonitorLocking());
    EXPECT_TRUE(settings.allocateRam());
    EXPECT_FALSE(settings.tracing());
}

}  // namespace
