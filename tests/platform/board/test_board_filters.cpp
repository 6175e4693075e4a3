// The board's 43 parameter filters record by record, the two filters kept
// for display children, and the board's factory over the platform's types:
// its own entry and the entries of its children as the filters publish them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/factory_handle.h"
#include "hostio/display/audio_filter.h"
#include "hostio/panel/visualisation_filter.h"
#include "platform/board/board_children.h"
#include "platform/component_types.h"
#include "tests/platform/board/board_fixture.h"

namespace {

using namespace board_test;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace board = gen::board;
using Record = ExpectedRecord;
using Records = std::vector<Record>;

// clang-format off
const Record kMul = {"mul", 0x90000057, kInt, kMin, kMax, 1, "1", "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be set in TALQ"};
// A record holds key, id, type, lower and upper bound, default as a number, default as text, and
// description. For a string the number is 0 and the text is the real default; a bool pairs 1 or 0
// with "true" or "false". The text keeps its published spelling, so "0x0", "0x0000" and "0" are
// different expectations.
const Record kCpuName = {"cpu_name", 0x50000009, kString, kMin, kMax, 0, "", "CPU name displayed in window title"};
// The upper bound follows from the field's width: bits 15 to 4 are 12 bits, hence 0xFFF. The two
// four-bit fields below stop at 0xF.
const Record kSccAn = {"SCC_ID.AN", 0x50000008, kInt, 0, 0xFFF, 0, "0x0", "SCC_ID[15:4], Primary part number i.e. Application Note number"};
const Record kSccRevision = {"SCC_ID.Revision", 0x50000059, kInt, 0, 0xF, 1, "0x1", "SCC_ID[3:0], Y in the FGPA version 'rXpY'"};
const Record kSccVariant = {"SCC_ID.Variant", 0x50000058, kInt, 0, 0xF, 0, "0x0", "SCC_ID[23:20], X in the FGPA version 'rXpY'"};
const Record kFill1 = {"fill1", 0x90000068, kInt, kMin, kMax, 0xdfdfdfcf, "0xdfdfdfcf", "Fill pattern 1, initialise memory at start of simulation with alternating fill1, fill2 pattern"};
const Record kFill2 = {"fill2", 0x90000069, kInt, kMin, kMax, 0xcfdfdfdf, "0xcfdfdfdf", "Fill pattern 2, initialise memory at start of simulation with alternating fill1, fill2 pattern"};
const Record kWarnOnReads = {"warn_on_reads", 0x9000006A, kBool, kMin, kMax, 1, "true", "Warn on reads"};
const Record kWarnOnWrites = {"warn_on_writes", 0x9000006B, kBool, kMin, kMax, 1, "true", "Warn on writes"};
const Record kWarning = {"warning", 0x9000006C, kString, kMin, kMax, 0, "Invalid access", "Warning string"};
const Record kGpioTestEnable = {"GPIO_test_enable", 0x50000066, kBool, kMin, kMax, 0, "false", "Enable GPIO connection test"};
// The eight masks from here on share the 16-bit range and a four-digit default text, but each has
// its own id and names its own pair of buses.
const Record kAhb0 = {"AHBPPCEXP_DIS0", 0x50000062, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"};
const Record kAhb1 = {"AHBPPCEXP_DIS1", 0x50000063, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"};
const Record kAhb2 = {"AHBPPCEXP_DIS2", 0x50000064, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"};
const Record kAhb3 = {"AHBPPCEXP_DIS3", 0x50000065, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"};
const Record kApb0 = {"APBPPCEXP_DIS0", 0x5000005E, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"};
const Record kApb1 = {"APBPPCEXP_DIS1", 0x5000005F, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"};
const Record kApb2 = {"APBPPCEXP_DIS2", 0x50000060, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"};
const Record kApb3 = {"APBPPCEXP_DIS3", 0x50000061, kInt, 0, 0xFFFF, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"};
// Three records share the key DISABLE_GATING and must stay separate. This one, for hlx200,
// defaults to true; kGating has the same id but defaults to false; kDerivedGating differs from
// kGating only in its id, 0x90000007 in place of 0x50000007.
const Record kHlxGating = {"DISABLE_GATING", 0x50000007, kBool, kMin, kMax, 1, "true", "Disable Memory gating logic"};
const Record kGating = {"DISABLE_GATING", 0x50000007, kBool, kMin, kMax, 0, "false", "Disable Memory gating logic"};
const Record kDerivedGating = {"DISABLE_GATING", 0x90000007, kBool, kMin, kMax, 0, "false", "Disable Memory gating logic"};
const Record kNsc0 = {"NSC_CFG_0", 0x50000000, kBool, kMin, kMax, 0, "false", "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"};
const Record kNsc1 = {"NSC_CFG_1", 0x50000001, kBool, kMin, kMax, 0, "false", "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"};
const Record kCpu0Wait = {"tarnss_systemcontrol.cpu0wait", 0x5000005A, kBool, kMin, kMax, 0, "false", "Whether to hold cpu0 in reset at boot"};
const Record kCpu1Wait = {"tarnss_systemcontrol.cpu1wait", 0x5000005B, kBool, kMin, kMax, 0, "false", "Whether to hold cpu1 in reset at boot"};
// The platform_type records for hlx200, the secure control block and the signal router share key,
// id and default. They differ in description, and the router's range ends at 3 where the other two
// end at 4.
const Record kHlxPlatformType = {"platform_type", 0x5000005C, kInt, 0, 4, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI; 4:gorsel"};
const Record kSecurePlatformType = {"platform_type", 0x5000005C, kInt, 0, 4, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300"};
const Record kBlkCfg = {"BLK_CFG", 0x9000006D, kInt, 0, 0xF, 3, "0x3", "Block size configuration"};
// The lower bound is 1, so a block index limit of zero is out of range.
const Record kBlkMax = {"BLK_MAX", 0x9000006E, kInt, 1, 0x7FFFFFF, 0xFFFF, "0xFFFF", "Maximum block index configuration"};
const Record kGateResp = {"GATE_RESP", 0x9000006F, kInt, 0, 1, 0, "0x0", "Response on data AHB when accessed during programming lock: 0 = wait, 1 = bus error"};
const Record kPortEnable = {"PORTx_ENABLE", 0x90000070, kInt, 0, 0xFFFF, 0xFFFF, "0xFFFF", "Enable (1) or disable (0) port x (where x is between 0-15): enable = 1, disable = 0"};
const Record kMatchAccessWidth = {"match_access_width", 0x90000071, kBool, kMin, kMax, 0, "false", "Fail STREX if not the same access width as LDREX"};
// Of this pair, the factory test expects just this record to be published and kSToNs to be absent.
// Their ids differ in the leading digit, 1 here and 9 there.
const Record kNsToS = {"behaviour_ns_to_s", 0x10000072, kInt, kMin, kMax, 0, "0", "Behaviour for NS transactions to S space : 0:block 1:transmit 2:convert to S"};
const Record kSToNs = {"behaviour_s_to_ns", 0x90000073, kInt, kMin, kMax, 1, "1", "Behaviour for S transactions to NS space : 0:block 1:transmit 2:convert to NS"};
const Record kVioPath = {"vio_path", 0x50000074, kString, kMin, kMax, 0, "", ""};
const Record kVsiIdx = {"vsi_idx", 0x90000075, kInt, 0, 16, 0, "0", ""};
const Record kVsiPath = {"vsi_path", 0x50000076, kString, kMin, kMax, 0, "", ""};
const Record kRouterPlatformType = {"platform_type", 0x5000005C, kInt, 0, 3, 0, "0", "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI"};
const Record kBusSlaveSize = {"size", 0x90000077, kInt, kMin, kMax, 0, "0", "Addressable range of device (0 means 2^64)"};
const Record kDelayMs = {"delay_ms", 0x1000008E, kInt, kMin, kMax, 50, "50", "Determines the period, in milliseconds of real time, between gui_callback() calls."};
// clang-format on

// Each filtered child's table, in key order.
const std::map<std::string, Records>& expectedTables() {
    // Built once, on the first call, by a lambda that is run on the spot; later calls return the
    // same constant map. Keys are the instance names of the board's children, and the records are
    // copies of the constants above.
    static const std::map<std::string, Records> tables = [] {
        std::map<std::string, Records> t;
        t["clock50Hz"] = t["clockdivider"] = {kMul};
        t["tqb2_visualisation"] = {kCpuName};
        t["VGA_interface"] = {kSccAn, kSccRevision, kSccVariant};
        for (const char* stub : {"stub0", "stub1", "stub_i2c1", "stub_i2s", "stub_spi0", "stub_spi2"})
            t[stub] = {kFill1, kFill2};
        t["expansion_warning_memory"] = {kWarnOnReads, kWarnOnWrites, kWarning};
        t["GPIO_connection_test"] = {kGpioTestEnable};
        // Key order here is byte order, so capitals come before lower case: AHB, APB,
        // DISABLE_GATING and NSC precede platform_type and tarnss_systemcontrol. expectTable
        // compares by position, so a new record has to be inserted at its sorted place.
        t["hlx200"] = {kAhb0,     kAhb1,    kAhb2,      kAhb3, kApb0, kApb1,
                       kApb2,     kApb3,    kHlxGating, kNsc0, kNsc1, kHlxPlatformType,
                       kCpu0Wait, kCpu1Wait};
        t["tqb2_secure_control_register_block"] = {kGating, kNsc0, kNsc1, kSecurePlatformType};
        // Kept apart from the three similar instances below because its gating record has the
        // other id.
        t["tqb2_mpc_tarnss_ssram1"] = {kBlkCfg, kBlkMax, kDerivedGating, kGateResp};
        for (const char* mpc : {"mpc_tarnss_ssram1", "mpc_tarnss_ssram2", "mpc_tarnss_ssram3"})
            t[mpc] = {kBlkCfg, kBlkMax, kGating, kGateResp};
        for (const char* ppc :
             {"ahb_ppc_tarnss_expansion0", "ahb_ppc_tarnss_expansion1", "apb_ppc_tarnss_expansion0",
              "apb_ppc_tarnss_expansion1", "apb_ppc_tarnss_expansion2"})
            t[ppc] = {kGating, kPortEnable};
        for (const char* monitor : {"exclusive_monitor_psram", "exclusive_monitor_psram_tarnss",
                                    "exclusive_monitor_zbtsram1", "exclusive_monitor_zbtsram2",
                                    "tqb2_exclusive_monitor_zbtsram1", "tqb2_exclusive_monitor_zbtsram2"})
            t[monitor] = {kMatchAccessWidth};
        // Expands to dma0_securitymodifier up to dma3_securitymodifier, all four with the same
        // pair of records.
        for (int n = 0; n < 4; ++n) t["dma" + std::to_string(n) + "_securitymodifier"] = {kNsToS, kSToNs};
        t["kpx_vio"] = {kVioPath};
        for (int n = 0; n < 8; ++n) t["kpx_vsi" + std::to_string(n)] = {kVsiIdx, kVsiPath};
        t["signal_router"] = {kRouterPlatformType};
        return t;
    }();
    return tables;
}

// Compares a filter's table with the expected list position by position, so a missing, extra or
// misplaced record fails. The size is asserted first because the loop indexes the expected list
// without a further check. A failed assertion leaves this helper only; the calling test carries
// on.
void expectTable(const ParameterFilter& filter, const Records& expected) {
    ASSERT_EQ(filter.table().size(), expected.size());
    size_t i = 0;
    for (const auto& [key, record] : filter.table()) {
        EXPECT_EQ(key, expected[i].name);
        // The index moves on here, after the key check above has used it, so both checks look at
        // the same expected record.
        expectRecord(loom::parameterRecord(record), expected[i++]);
    }
}

TEST(BoardFilters, EveryTableHoldsTheRecordsOfTheCatalogue) {
    size_t filtered = 0;
    for (const auto& row : board::kChildren) {
        // A child without a filter factory has no table to compare and is not counted.
        if (!row.makeFilter) continue;
        SCOPED_TRACE(row.instanceName);
        const auto expected = expectedTables().find(row.instanceName);
        // Stops before the iterator is dereferenced when a filtered child has no expected table.
        ASSERT_NE(expected, expectedTables().end());
        expectTable(*row.makeFilter(), expected->second);
        ++filtered;
    }
    // The lookup catches a child that lacks a table; this count catches the reverse, a table whose
    // child is gone or no longer has a filter.
    EXPECT_EQ(filtered, expectedTables().size());
}

TEST(BoardFilters, TheDisplayChildrensFiltersHideTheWindowSizeAndRepublishThePeriod) {
    // These two filters are created directly by class, not through the rows of kChildren, so the
    // loop in the test above says nothing about them.
    expectTable(gen::ParameterFilter_busslave_of_QFXBusSlave_to_TQB2_Audio(), {kBusSlaveSize});
    expectTable(gen::ParameterFilter_idler_of_GUIPoll_to_TQB2_Visualisation(), {kDelayMs});
    const gen::ParameterFilter_idler_of_GUIPoll_to_TQB2_Visualisation idler;
    // Being in a filter's table does not make a parameter visible: hides decides that separately,
    // and for delay_ms it must say no.
    EXPECT_FALSE(ParameterFilter::hides(*idler.find("delay_ms")));
}

// False both for a type the table does not know and for a known type without a factory; the row is
// tested first so that a null one is not dereferenced.
bool hasFactory(const char* type) {
    const gen::ComponentTypeRow* row = gen::kPlatformComponentTypes.find(type);
    return row && row->makeFactory;
}

// Keeps the published order and any duplicates, so a position in the result is also an index into
// parameterInfos. An entry without parameters gives an empty list.
std::vector<std::string> parameterNames(const loom::ComponentInstanceInfo& entry) {
    std::vector<std::string> names;
    for (uint32_t p = 0; p < entry.parameterCount; ++p) names.emplace_back(entry.parameterInfos[p].name);
    return names;
}

TEST(BoardFactory, TheOwnEntryDescribesTheBoardAndItsParametersThenTheFirstChild) {
    loom::FactoryHandle factory(gen::new_ZRK_TQB2_UVO_ComponentFactory());
    // Entry 0 is the board itself, and its path is empty because children's paths are relative to
    // it. Entry 1 is then the first child under its bare instance name.
    const loom::ComponentInstanceInfo* own = factory->getEntry(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->instancePath, "");
    EXPECT_STREQ(own->targetInfo->targetName, "ZRK_TQB2_UVO");
    EXPECT_STREQ(own->targetInfo->version, "11.22.38");
    EXPECT_STREQ(own->targetInfo->description, "TQB2 DUT with UVO DMAC");
    EXPECT_STREQ(own->targetInfo->classification, "System");
    EXPECT_EQ(own->parameterCount, 21u);
    EXPECT_EQ(parameterNames(*own).front(), "cpu_name");
    EXPECT_EQ(parameterNames(*own).back(), "v_path");
    // Checked before entry 1 is read, so that a missing factory for the child's type is reported
    // as such and not as a wrong entry.
    ASSERT_TRUE(hasFactory("uvo_dmac"));
    ASSERT_NE(factory->getEntry(1), nullptr);
    EXPECT_EQ(factory->getEntry(1)->instancePath, "tqb2_uvo_dmac");
}

TEST(BoardFactory, TheChildrenArePublishedThroughTheirFiltersAndDecodersAddNothing) {
    loom::FactoryHandle factory(gen::new_ZRK_TQB2_UVO_ComponentFactory());
    for (const char* decoder : {"qfxbusdecoder", "tqb2_busdecoder", "tarnss_psram_qfxbusdecoder"})
        EXPECT_EQ(factory->findEntry(decoder), nullptr) << decoder;
    for (int n = 0; n < 4; ++n) {
        const std::string modifier = "dma" + std::to_string(n) + "_securitymodifier";
        SCOPED_TRACE(modifier);
        const loom::ComponentInstanceInfo* entry = factory->findEntry(modifier);
        ASSERT_NE(entry, nullptr);
        const auto names = parameterNames(*entry);
        // The filter's table holds both behaviour records, yet the published entry must offer only
        // one of them.
        EXPECT_EQ(std::count(names.begin(), names.end(), "behaviour_s_to_ns"), 0);
        const auto at = std::find(names.begin(), names.end(), "behaviour_ns_to_s");
        ASSERT_NE(at, names.end());
        // The iterator's distance from the start gives the index of the same parameter in the
        // entry. The whole record is compared, so id, range, default and description must come
        // through unchanged, not just the name.
        expectRecord(entry->parameterInfos[at - names.begin()], kNsToS);
    }
    // Each key listed here is present in that child's expected table above, so its absence from
    // the published entry shows that the record was hidden and not simply forgotten.
    const std::pair<const char*, const char*> hidden[] = {
        {"exclusive_monitor_psram", "match_access_width"},
        {"signal_router", "platform_type"},
        {"stub0", "fill1"},
        {"clock50Hz", "mul"},
        {"hlx200", "platform_type"},
        {"mpc_tarnss_ssram1", "BLK_MAX"},
    };
    for (const auto& [instance, key] : hidden) {
        const loom::ComponentInstanceInfo* entry = factory->findEntry(instance);
        // Without this check a child that is not published at all would be a null pointer in the
        // next line; the test is about an entry that exists but lacks one parameter.
        ASSERT_NE(entry, nullptr) << instance;
        const auto names = parameterNames(*entry);
        EXPECT_EQ(std::count(names.begin(), names.end(), key), 0) << instance << "." << key;
    }
    // The children's entries of every kind are published.
    EXPECT_NE(factory->findEntry("dma0"), nullptr);
    // Unlike the next two children, this one has no table in expectedTables, yet its entry must be
    // published all the same.
    EXPECT_NE(factory->findEntry("tqb2_audio"), nullptr);
    EXPECT_NE(factory->findEntry("tqb2_visualisation"), nullptr);
    EXPECT_NE(factory->findEntry("kpx_vsi0"), nullptr);
    // A dotted path reaches below a direct child: this is the clockdivider inside hlx200, a
    // different entry from the board's own child of that name.
    EXPECT_NE(factory->findEntry("hlx200.clockdivider"), nullptr);
}

}  // namespace
