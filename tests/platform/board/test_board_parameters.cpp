// The board's own parameters: the published records, the readings of the
// given texts at construction, the parameter functions with their refusals
// and messages, and the name-to-id function.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/board/board_parameters.h"
#include "tests/platform/board/board_fixture.h"

namespace {

using namespace board_test;
namespace board = ZRK_TQB2_Tessel_Z44_UVO_NMS::board;

// clang-format off
const ExpectedRecord kBoardRecords[] = {
    {"cpu_name", 0x10000009, kString, kMin, kMax, 0, "", "CPU name to be displayed in the ZADO window title"},
    {"SCC_ID.AN", 0x10000008, kInt, 0, 4095, 0, "0x0", "SCC_ID[15:4], Primary part number i.e. Application Note number"},
    {"SCC_ID.Variant", 0x10000058, kInt, 0, 15, 0, "0x0", "SCC_ID[23:20], X in the FGPA version 'rXpY'"},
    {"SCC_ID.Revision", 0x10000059, kInt, 0, 15, 1, "0x1", "SCC_ID[3:0], Y in the FGPA version 'rXpY'"},
    {"tarnss_systemcontrol.cpu0wait", 0x1000005A, kBool, kMin, kMax, 0, "false", "Whether to hold cpu0 in reset at boot"},
    {"tarnss_systemcontrol.cpu1wait", 0x1000005B, kBool, kMin, kMax, 1, "true", "Whether to hold cpu1 in reset at boot"},
    {"platform_type", 0x1000005C, kInt, 0, 3, 0, "0", "0:Original TQB2 ; 1:Tarn Kit (cut-down HLX-200) ; 2:Full HLX-200; 3:TAVI"},
    {"extra_psram_size", 0x1000005D, kInt, 0, 0x5F000000, 0x2000000, "0x02000000", "Size of extra PSRAM RAM for TARN,HLX-200 and  TAVI"},
    {"DISABLE_GATING", 0x10000007, kBool, kMin, kMax, 1, "true", "Disable Memory gating logic"},
    {"NSC_CFG_0", 0x10000000, kBool, kMin, kMax, 0, "false", "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"},
    {"NSC_CFG_1", 0x10000001, kBool, kMin, kMax, 0, "false", "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"},
    {"APBPPCEXP_DIS0", 0x1000005E, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"},
    {"APBPPCEXP_DIS1", 0x1000005F, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"},
    {"APBPPCEXP_DIS2", 0x10000060, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"},
    {"APBPPCEXP_DIS3", 0x10000061, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"},
    {"AHBPPCEXP_DIS0", 0x10000062, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"},
    {"AHBPPCEXP_DIS1", 0x10000063, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"},
    {"AHBPPCEXP_DIS2", 0x10000064, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"},
    {"AHBPPCEXP_DIS3", 0x10000065, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"},
    {"GPIO_test_enable", 0x10000066, kBool, kMin, kMax, 0, "false", "Enable GPIO connection test"},
    {"v_path", 0x10000067, kString, kMin, kMax, 0, "", "Specify path to python folder with scripts for both of VSI and VIO"},
};
// clang-format on

TEST(BoardParameters, TheFactoryRecordsAreThe21OfTheCatalogueInOrder) {
    // The sizes are asserted, not merely expected, because the loop below indexes kBoardRecords by
    // kParameterCount. If the catalogue grew without a row here, going on would read past the end
    // of the array.
    ASSERT_EQ(std::size(kBoardRecords), board::kParameterCount);
    for (size_t i = 0; i < board::kParameterCount; ++i)
        expectRecord(loom::parameterRecord(board::kFactoryParameters[i]), kBoardRecords[i]);
}

// One construction of the board and one parameter read back from it. A row checks only the
// parameter it names, so the effect of a text on the other parameters is not covered.
struct Reading {
    const char* title;
    // Properties handed to the board at construction. An empty map makes the row a check of the
    // parameter's default.
    loom::Params given;
    const char* name;
    // The value as the integer read function delivers it, after clamping. SCC_ID.AN given "5000"
    // has a maximum of 4095, so the row expects 4095; flags come back as 0 or 1.
    uint64_t stored;
};

// clang-format off
const Reading kReadings[] = {
    {"no properties: AN", {}, "SCC_ID.AN", 0},
    {"no properties: revision", {}, "SCC_ID.Revision", 1},
    {"no properties: cpu1wait", {}, "tarnss_systemcontrol.cpu1wait", 1},
    {"no properties: cpu0wait", {}, "tarnss_systemcontrol.cpu0wait", 0},
    {"no properties: platform type", {}, "platform_type", 0},
    {"no properties: extra PSRAM", {}, "extra_psram_size", 0x02000000},
    {"no properties: gating", {}, "DISABLE_GATING", 1},
    {"no properties: GPIO test", {}, "GPIO_test_enable", 0},
    {"AN clamped", {{"SCC_ID.AN", "5000"}}, "SCC_ID.AN", 4095},
    {"platform type clamped", {{"platform_type", "7"}}, "platform_type", 3},
    {"extra PSRAM clamped", {{"extra_psram_size", "0x60000000"}}, "extra_psram_size", 0x5F000000},
    {"mask clamped", {{"APBPPCEXP_DIS0", "0x1FFFF"}}, "APBPPCEXP_DIS0", 0xFFFF},
    {"gating \"0\"", {{"DISABLE_GATING", "0"}}, "DISABLE_GATING", 0},
    {"gating \"false\"", {{"DISABLE_GATING", "false"}}, "DISABLE_GATING", 0},
    {"gating \"FALSE\"", {{"DISABLE_GATING", "FALSE"}}, "DISABLE_GATING", 0},
    {"gating \"no\"", {{"DISABLE_GATING", "no"}}, "DISABLE_GATING", 1},
    {"\"true\" as an integer", {{"extra_psram_size", "true"}}, "extra_psram_size", 1},
    {"no leading digit", {{"SCC_ID.Variant", "x5"}}, "SCC_ID.Variant", 0},
    {"hexadecimal", {{"SCC_ID.AN", "0x1EE"}}, "SCC_ID.AN", 494},
    {"octal", {{"AHBPPCEXP_DIS3", "017"}}, "AHBPPCEXP_DIS3", 15},
    {"empty integer text is the default", {{"SCC_ID.Revision", ""}}, "SCC_ID.Revision", 1},
};
// clang-format on

TEST(BoardParameters, GivenTextsAreReadAndClampedAtConstruction) {
    // Each row builds its own board, so a text given in one row cannot change what a later row
    // reads.
    for (const Reading& r : kReadings) {
        SCOPED_TRACE(r.title);
        auto board = makeBoard(r.given);
        // No row expects 0xDEAD, so a read that reports success without storing anything still
        // fails, even in the rows whose expected value is 0.
        uint64_t value = 0xDEAD;
        // Looking the id up by name makes each row exercise the name function too. A failed
        // assertion leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(board->parameter_read_func(board->parameter_name_to_id_func(r.name), &value), 0u);
        EXPECT_EQ(value, r.stored);
    }
}

// Covers the two text parameters, 0x10000009 (cpu_name) and 0x10000067 (v_path). That the integer
// functions refuse these ids is checked by rows of kFunctionCases.
TEST(BoardParameters, TheTextsAreStoredAsGivenAndServedOnlyByTheTextFunctions) {
    auto board = makeBoard({{"cpu_name", "Tessel Z44"}});
    // Starting from a non-empty string shows that the read replaces the caller's text and does not
    // append to it.
    std::string text = "junk";
    EXPECT_EQ(board->parameter_read_string_func(0x10000009, text), 0u);
    EXPECT_EQ(text, "Tessel Z44");
    // No v_path was given, so its default comes back. The string still holds "Tessel Z44" here, so
    // the read has to clear it and not just report success.
    EXPECT_EQ(board->parameter_read_string_func(0x10000067, text), 0u);
    EXPECT_EQ(text, "");
    EXPECT_EQ(board->parameter_write_string_func(0x10000067, "/scripts"), 0u);
    EXPECT_EQ(board->parameter_read_string_func(0x10000067, text), 0u);
    EXPECT_EQ(text, "/scripts");
}

// Selects the parameter function a case calls. A new enumerator needs its own case in the switch
// of the test below, which has no default; without one the case would call nothing and only
// compare the output and the read-back.
enum class Call { kRead, kWrite, kReadText, kWriteText };

// One call on a freshly built board, with its status, its exact output and the value left behind.
// The integer calls use `value`; the text calls pass an empty string and ignore it.
struct FunctionCase {
    const char* title;
    Call call;
    uint32_t id;
    uint64_t value;
    // In these cases 0 is success, 1 an id the called function does not serve, and 5 a value
    // outside the parameter's range. Only status 1 comes with a message.
    uint32_t status;
    // The complete standard output of the call, compared exactly, including the final newline and
    // the lower-case hexadecimal id. An empty text means that the call must print nothing.
    const char* printed;
    // What reading `id` gives afterwards, for an integer or flag id.
    uint64_t readBack;
};

// clang-format off
const FunctionCase kFunctionCases[] = {
    {"a platform type in range", Call::kWrite, 0x1000005C, 3, 0, "", 3},
    {"a platform type of 5 is refused", Call::kWrite, 0x1000005C, 5, 5, "", 0},
    {"a platform type of 0xFFFFFFFF is refused", Call::kWrite, 0x1000005C, 0xFFFFFFFF, 5, "", 0},
    {"an extra PSRAM size of 0xFFFFFFFF is refused", Call::kWrite, 0x1000005D, 0xFFFFFFFF, 5, "", 0x02000000},
    {"an AN of 0x100000002 is refused", Call::kWrite, 0x10000008, 0x100000002, 5, "", 0},
    {"a flag of 0x100000000 is true", Call::kWrite, 0x10000066, 0x100000000, 0, "", 1},
    {"the cpu_name id is no integer", Call::kRead, 0x10000009, 0, 1,
     "error: Component__ZRK_TQB2_UVO::parameter_read_func: undefined parameter id '0x10000009'\n", 0},
    {"the v_path id is no integer", Call::kWrite, 0x10000067, 1, 1,
     "error: Component__ZRK_TQB2_UVO::parameter_write_func: undefined parameter id '0x10000067'\n", 0},
    {"no text under a flag id", Call::kReadText, 0x10000007, 0, 1,
     "error: Component__ZRK_TQB2_UVO::parameter_read_string_func: undefined parameter id '0x10000007'\n", 1},
    {"no text under an unknown id", Call::kWriteText, 0x1000008F, 0, 1,
     "error: Component__ZRK_TQB2_UVO::parameter_write_string_func: undefined parameter id '0x1000008f'\n", 0},
};
// clang-format on

TEST(BoardParameters, TheFunctionsRefuseUnknownIdsAndValuesOutOfRange) {
    for (const FunctionCase& c : kFunctionCases) {
        SCOPED_TRACE(c.title);
        // A default board for each case means that a refused write must leave the default:
        // 0x02000000 for the extra PSRAM size, 0 for the platform type.
        auto board = makeBoard();
        // The case is const, while the functions take a pointer to the value, so they get a copy.
        // All 64 bits count: 0x100000002 would pass as 2 if cut to 32 bits but must be refused,
        // and 0x100000000 would become 0 but must set the flag.
        uint64_t value = c.value;
        std::string text;
        // Capturing starts after the board is built, so output from construction is not compared
        // with `printed`. Google Test allows one stdout capture at a time, so each must be ended
        // before the next case starts its own.
        testing::internal::CaptureStdout();
        switch (c.call) {
            case Call::kRead:
                EXPECT_EQ(board->parameter_read_func(c.id, &value), c.status);
                break;
            case Call::kWrite:
                EXPECT_EQ(board->parameter_write_func(c.id, &value), c.status);
                break;
            case Call::kReadText:
                EXPECT_EQ(board->parameter_read_string_func(c.id, text), c.status);
                break;
            case Call::kWriteText:
                EXPECT_EQ(board->parameter_write_string_func(c.id, text), c.status);
                break;
        }
        // This ends the capture before the read-back below, whose own message for a text or
        // unknown id would otherwise be counted as output of the tested call.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        uint64_t read = 0xDEAD;
        // The read fails for text and unknown ids, and `readBack` is then not compared; the 0 in
        // those rows is only a filler.
        if (board->parameter_read_func(c.id, &read) == 0) {
            EXPECT_EQ(read, c.readBack);
        }
    }
}

TEST(BoardParameters, ThePlatformTypeReadsBackSignExtendedAndNullPointersAreRefused) {
    auto board = makeBoard({{"platform_type", "2"}});
    // The id is valid, so the status depends on the pointer alone. Null gives 3, distinct from the
    // 1 and 5 of the cases above.
    EXPECT_EQ(board->parameter_read_func(0x1000005C, nullptr), 3u);
    EXPECT_EQ(board->parameter_write_func(0x1000005C, nullptr), 3u);
    uint64_t value = 0;
    // Reading after the two refused calls also shows that the write through null left the 2 from
    // construction in place.
    ASSERT_EQ(board->parameter_read_func(0x1000005C, &value), 0u);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(board->platformType(), 2);
}

// Names must match in full: "cpu0wait" without its prefix and "hlx200.platform_type" with an extra
// one both give 0, which no record uses as an id. The empty name is a case of its own and gives
// 0xFFFFFFFF.
TEST(BoardParameters, NamesGiveTheirIds) {
    auto board = makeBoard();
    const std::pair<const char*, uint32_t> names[] = {
        {"tarnss_systemcontrol.cpu0wait", 0x1000005A},
        {"cpu_name", 0x10000009},
        {"v_path", 0x10000067},
        {"extra_psram_size", 0x1000005D},
        {"AHBPPCEXP_DIS3", 0x10000065},
        {"", 0xFFFFFFFF},
        {"cpu0wait", 0},
        {"hlx200.platform_type", 0},
    };
    for (const auto& [name, id] : names) EXPECT_EQ(board->parameter_name_to_id_func(name), id) << name;
}

}  // namespace
