// The HLX-200's 39 parameter filters: each table record by record, and what
// each filter makes of its child's parameter list (a name not in the table
// passes, a hidden one is dropped).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/qedi_parameter_records.h"
#include "platform/hlx200/hlx200_children.h"
#include "tests/platform/hlx200/hlx200_fixture.h"

namespace {

namespace hlx200 = ZRK_TQB2_Tessel_Z44_UVO_NMS::hlx200;

using hlx200_test::kBool;
using hlx200_test::kInt;
using hlx200_test::kMax;
using hlx200_test::kMin;
using hlx200_test::kString;
using Record = hlx200_test::ExpectedRecord;

// clang-format off
const Record k_pt1 = {"platform_type", 0x9000005C, kInt, 0, 4, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300"};
// The four platform_type records share a name and an id but differ in upper bound (4, 3, 5 and 3)
// and in description, so they can't be merged. Which one a child gets is set in expectedTables():
// k_pt2 belongs to tarnss_systemcontrol alone, while k_pt1 serves four children.
const Record k_pt2 = {"platform_type", 0x9000005C, kInt, 0, 3, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 3:TAVI"};
const Record k_pt3 = {"platform_type", 0x9000005C, kInt, 0, 5, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300 ; 5:Brimhold_HLX-310"};
const Record k_pt4 = {"platform_type", 0x9000005C, kInt, 0, 3, 0, "0", "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI"};
// An integer with no range of its own carries kMin and kMax as its bounds, as the flags and the
// string record below do. The default appears twice, once as a number and once as text.
const Record k_mul = {"mul", 0x90000057, kInt, kMin, kMax, 1, "1", "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be set in TALQ"};
// The default text of the mask records is padded hexadecimal, "0x0000", while the numeric default
// is a plain 0. The bounds 0 to 65535 leave room for 16 bits, one for each line that can be
// disabled.
const Record k_APBPPCEXP_DIS0 = {"APBPPCEXP_DIS0", 0x5000005E, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"};
const Record k_AHBPPCEXP_DIS0 = {"AHBPPCEXP_DIS0", 0x50000062, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"};
const Record k_APBPPCEXP_DIS1 = {"APBPPCEXP_DIS1", 0x5000005F, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"};
const Record k_AHBPPCEXP_DIS1 = {"AHBPPCEXP_DIS1", 0x50000063, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"};
const Record k_APBPPCEXP_DIS2 = {"APBPPCEXP_DIS2", 0x50000060, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"};
const Record k_AHBPPCEXP_DIS2 = {"AHBPPCEXP_DIS2", 0x50000064, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"};
const Record k_APBPPCEXP_DIS3 = {"APBPPCEXP_DIS3", 0x50000061, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"};
const Record k_AHBPPCEXP_DIS3 = {"AHBPPCEXP_DIS3", 0x50000065, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"};
// For a flag the numeric default and the text must agree: 0 goes with "false" and 1 with "true".
const Record k_DISABLE_GATING = {"DISABLE_GATING", 0x50000007, kBool, kMin, kMax, 0, "false", "Disable Memory gating logic"};
const Record k_NSC_CFG_0 = {"NSC_CFG_0", 0x50000000, kBool, kMin, kMax, 0, "false", "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"};
const Record k_NSC_CFG_1 = {"NSC_CFG_1", 0x50000001, kBool, kMin, kMax, 0, "false", "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"};
const Record k_BLK_CFG = {"BLK_CFG", 0x9000006D, kInt, 0, 15, 3, "0x3", "Block size configuration"};
// The lower bound is 1, so a block index limit of 0 is out of range. The upper bound 134217727 is
// 2^27 - 1, and the default 65535 is the same value as its text "0xFFFF".
const Record k_BLK_MAX = {"BLK_MAX", 0x9000006E, kInt, 1, 134217727, 65535, "0xFFFF", "Maximum block index configuration"};
const Record k_GATE_RESP = {"GATE_RESP", 0x9000006F, kInt, 0, 1, 0, "0x0", "Response on data AHB when accessed during programming lock: 0 = wait, 1 = bus error"};
const Record k_ppu_version = {"ppu_version", 0x90000090, kInt, 0, 1, 0, "0", "The target PPU version (0: v0.8 based PPU, 1: v1.1 based PPU)"};
const Record k_enabled = {"enabled", 0x90000091, kBool, kMin, kMax, 1, "true", "Enable the ACG. If disabled, will let all transactions through without side effects."};
const Record k_default_power_state_on = {"default_power_state_on", 0x90000092, kBool, kMin, kMax, 0, "false", "Default power state ON"};
const Record k_device_channels = {"device_channels", 0x90000093, kInt, 0, 8, 0, "0", "Number of device channels (0: P-Channel, 1-8: Q-Channels)"};
const Record k_dynamic_off = {"dynamic_off", 0x90000094, kBool, kMin, kMax, 0, "false", "Dynamic Off"};
const Record k_dynamic_on = {"dynamic_on", 0x90000095, kBool, kMin, kMax, 0, "false", "Dynamic On"};
const Record k_dynamic_warm_reset = {"dynamic_warm_reset", 0x90000096, kBool, kMin, kMax, 0, "false", "Dynamic Warm Reset"};
const Record k_full_ret = {"full_ret", 0x90000097, kInt, 0, 2, 0, "0", "Full Retention (0: not supported, 1: static, 2: dynamic)"};
const Record k_func_ret = {"func_ret", 0x90000098, kInt, 0, 2, 0, "0", "Functional Retention (0: not supported, 1: static, 2: dynamic)"};
const Record k_logic_ret = {"logic_ret", 0x90000099, kInt, 0, 2, 0, "0", "Logic Retention (0: not supported, 1: static, 2: dynamic)"};
const Record k_mem_off = {"mem_off", 0x9000009A, kInt, 0, 2, 0, "0", "Memory Off (0: not supported, 1: static, 2: dynamic)"};
const Record k_mem_ret = {"mem_ret", 0x9000009B, kInt, 0, 2, 0, "0", "Memory Retention (0: not supported, 1: static, 2: dynamic)"};
const Record k_use_active_signal = {"use_active_signal", 0x9000009C, kBool, kMin, kMax, 0, "false", "Use device-active signal"};
const Record k_has_crypto = {"has_crypto", 0x5000008F, kBool, kMin, kMax, 0, "false", "Sigilbox Included. 0:No, 1: Yes"};
const Record k_cpu0wait = {"cpu0wait", 0x5000009D, kBool, kMin, kMax, 0, "false", "Whether to hold cpu0 in reset at boot"};
// This default differs from that of cpu0wait: unless configured otherwise, cpu0 starts at boot
// while cpu1 stays in reset.
const Record k_cpu1wait = {"cpu1wait", 0x5000009E, kBool, kMin, kMax, 1, "true", "Whether to hold cpu1 in reset at boot"};
const Record k_abort_on_reads = {"abort_on_reads", 0x9000009F, kBool, kMin, kMax, 0, "false", "Abort on reads (read 0 if false)"};
const Record k_abort_on_writes = {"abort_on_writes", 0x900000A0, kBool, kMin, kMax, 0, "false", "Abort on writes (ignore if false)"};
// Both warning flags default to true and both abort flags to false, so by default an invalid
// access is reported but still completes.
const Record k_warn_on_reads = {"warn_on_reads", 0x9000006A, kBool, kMin, kMax, 1, "true", "Warn on reads"};
const Record k_warn_on_writes = {"warn_on_writes", 0x9000006B, kBool, kMin, kMax, 1, "true", "Warn on writes"};
// The only string record. Its real default is the text "Invalid access"; the numeric default is
// just 0.
const Record k_warning = {"warning", 0x9000006C, kString, kMin, kMax, 0, "Invalid access", "Warning string"};
const Record k_match_access_width = {"match_access_width", 0x90000071, kBool, kMin, kMax, 0, "false", "Fail STREX if not the same access width as LDREX"};
// clang-format on

using Records = std::vector<Record>;

// The ten records that all twelve power units have in common. It copies the constants above, and
// objects in one source file are initialised from top to bottom, so it has to stay below them.
const Records kPowerUnit = {k_default_power_state_on,
                            k_device_channels,
                            k_dynamic_off,
                            k_dynamic_on,
                            k_dynamic_warm_reset,
                            k_full_ret,
                            k_func_ret,
                            k_logic_ret,
                            k_mem_off,
                            k_mem_ret};

// Takes the list by value, so the append changes a copy and kPowerUnit keeps its ten records for
// the other units. The result has eleven.
Records withActiveSignal(Records records) {
    records.push_back(k_use_active_signal);
    return records;
}

// The expected table of each filtered child.
const std::map<std::string, Records>& expectedTables() {
    // Built once, on the first call. Every caller gets the same map, which is what lets the test
    // below compare an iterator from one call with end() from another.
    static const std::map<std::string, Records> tables = [] {
        std::map<std::string, Records> t;
        // Chained assignment runs from right to left: mhu1 receives the list, then mhu0 a copy of
        // it. Naming a child here also creates its entry, so a misspelt name would add an entry
        // and upset the count checked at the end of the table test.
        t["mhu0"] = t["mhu1"] = {k_pt1};
        t["clockdivider"] = t["clock32kHz"] = {k_mul};
        // The order inside a table has no effect on the test, which looks each record up by name
        // and otherwise compares only the number of records.
        t["secure_control_register_block"] = {k_AHBPPCEXP_DIS0, k_AHBPPCEXP_DIS1, k_AHBPPCEXP_DIS2,
                                              k_AHBPPCEXP_DIS3, k_APBPPCEXP_DIS0, k_APBPPCEXP_DIS1,
                                              k_APBPPCEXP_DIS2, k_APBPPCEXP_DIS3, k_DISABLE_GATING,
                                              k_NSC_CFG_0,      k_NSC_CFG_1,      k_pt1};
        for (const char* mpc : {"mpc_tarnss_internal_sram0", "mpc_tarnss_internal_sram1",
                                "mpc_tarnss_internal_sram2", "mpc_tarnss_internal_sram3"})
            t[mpc] = {k_BLK_CFG, k_BLK_MAX, k_DISABLE_GATING, k_GATE_RESP};
        t["apb_ppc_tarnss_subsystem0"] = t["apb_ppc_tarnss_subsystem1"] = {k_DISABLE_GATING};
        t["pdcm"] = {k_ppu_version};
        for (const char* acg : {"acg_sram0", "acg_sram1", "acg_sram2", "acg_sram3", "acg_cpu0", "acg_cpu1"})
            t[acg] = {k_enabled};
        for (const char* ppu : {"sys_ppu", "cpu1core_ppu", "cpu1dbg_ppu", "crypto_ppu", "vardel_ppu",
                                "dbg_ppu", "ram0_ppu", "ram1_ppu", "ram2_ppu", "ram3_ppu"})
            t[ppu] = kPowerUnit;
        // Only the two cpu0 units hide use_active_signal as well. The cpu1 units are in the plain
        // group above, a difference that kListCases checks by feeding both cores the same list.
        t["cpu0core_ppu"] = t["cpu0dbg_ppu"] = withActiveSignal(kPowerUnit);
        t["tarnss_systeminfo"] = {k_has_crypto, k_pt1};
        t["tarnss_systemcontrol"] = {k_cpu0wait, k_cpu1wait, k_pt2};
        t["tarnss_cpuidentity"] = {k_pt3};
        t["bus_error_warning_memory"] = {k_abort_on_reads, k_abort_on_writes, k_warn_on_reads,
                                         k_warn_on_writes, k_warning};
        for (const char* monitor :
             {"exclusive_monitor_tarnss_internal_sram0", "exclusive_monitor_tarnss_internal_sram1",
              "exclusive_monitor_tarnss_internal_sram2", "exclusive_monitor_tarnss_internal_sram3"})
            t[monitor] = {k_match_access_width};
        t["signal_router"] = {k_pt4};
        return t;
    }();
    // The entries add up to 39: 2 message units, 2 clocks, 1 register block, 4 mpc, 2 ppc, 1 pdcm,
    // 6 acg, 12 power units, 3 tarnss_system and identity children, 1 warning memory, 4 monitors
    // and 1 router.
    return tables;
}

// Makes a new filter, owned by the caller, for the named child. The result is null when no child
// has that name or when the child has no makeFilter, so callers that dereference it directly must
// name a filtered child.
std::unique_ptr<ParameterFilter> filterOf(const std::string& instance) {
    for (const auto& child : hlx200::kChildren) {
        if (instance == child.instanceName && child.makeFilter) return child.makeFilter();
    }
    return nullptr;
}

// Walks the real child list rather than the expected map, so a child that gains a filter without
// an entry in expectedTables() fails here.
TEST(HLX200Filters, EveryTableHoldsTheRecordsOfItsChild) {
    size_t filtered = 0;
    for (const auto& child : hlx200::kChildren) {
        if (!child.makeFilter) continue;
        ++filtered;
        SCOPED_TRACE(child.instanceName);
        const auto expected = expectedTables().find(child.instanceName);
        // Fatal on purpose: the lines below dereference the iterator, which is not allowed for
        // end().
        ASSERT_NE(expected, expectedTables().end());
        const auto filter = child.makeFilter();
        // The loop below only proves that each expected record is present. Equal sizes are what
        // rule out extra rows in the filter's table.
        EXPECT_EQ(filter->table().size(), expected->second.size());
        for (const Record& record : expected->second) {
            const loom::ParameterRow* entry = filter->find(record.name);
            ASSERT_NE(entry, nullptr) << record.name;
            hlx200_test::expectRecord(loom::parameterRecord(*entry), record);
            // Being in the table is not enough for a name to be dropped; the row must also count
            // as hidden. Every expected record is held to that.
            EXPECT_TRUE(ParameterFilter::hides(*entry));
        }
    }
    EXPECT_EQ(filtered, hlx200::kFilteredChildCount);
    // Each filtered child was found in the map above, so equal counts also mean that the map has
    // no entry left over for a child that is gone or no longer filtered.
    EXPECT_EQ(expectedTables().size(), hlx200::kFilteredChildCount);
}

// One call of filterParameterList: the names a child reports, and those expected to remain, in the
// order they should come out.
struct ListCase {
    const char* instance;
    std::vector<std::string> childParameters;
    std::vector<std::string> published;
};

// The inputs mix names from the child's table with names outside it. For clockdivider, "mul" is in
// the table and "div" is not, so only "div" remains. The last case hides everything and expects an
// empty list, not a failure.
const ListCase kListCases[] = {
    {"apb_ppc_tarnss_subsystem0",
     {"diagnostics", "NONSEC_MASK", "DISABLE_GATING", "PORTx_ENABLE"},
     {"diagnostics", "NONSEC_MASK", "PORTx_ENABLE"}},
    {"clockdivider", {"mul", "div"}, {"div"}},
    {"cpu0core_ppu", {"device_channels", "use_active_signal", "revision", "mem_ret"}, {"revision"}},
    {"cpu1core_ppu",
     {"device_channels", "use_active_signal", "revision", "mem_ret"},
     {"use_active_signal", "revision"}},
    {"secure_control_register_block",
     {"platform_type", "FLASH_BLOCK_CFG", "NSC_CFG_1", "SRAM_BLOCK_CFG", "APBPPCEXP_DIS2"},
     {"FLASH_BLOCK_CFG", "SRAM_BLOCK_CFG"}},
    {"bus_error_warning_memory",
     {"diagnostics", "warning", "read_data", "abort_on_writes"},
     {"diagnostics", "read_data"}},
    {"tarnss_systemcontrol", {"cpu1wait", "platform_type", "cpu0wait"}, {}},
};

TEST(HLX200Filters, AListPassesItsUnknownNamesAndDropsTheHiddenOnes) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.instance);
        std::vector<quorix::QEDIParameterInfo_t> input;
        // Every record gets the same filler values and a description that no table uses, so only
        // the name can decide its fate. The name pointers refer to strings in kListCases, which
        // outlive the records.
        for (const std::string& name : c.childParameters)
            input.emplace_back(0x100, name.c_str(), kInt, "child's own", 1, 0, 9, 1, "1");
        std::vector<quorix::QEDIParameterInfo_t> output;
        // The filter is a temporary that lives until the end of this statement, long enough for
        // the call. The instance must have a filter, because the pointer is used without a check.
        filterOf(c.instance)
            ->filterParameterList(input.data(), static_cast<uint32_t>(input.size()), "", output);
        std::vector<std::string> names;
        for (const auto& record : output) {
            names.emplace_back(record.name);
            // Shows that a passed record keeps the child's description instead of getting one from
            // the filter.
            EXPECT_STREQ(record.description, "child's own");
        }
        // Comparing whole vectors checks order and duplicates as well as membership: the survivors
        // must keep the order of the input.
        EXPECT_EQ(names, c.published);
    }
}

}  // namespace
