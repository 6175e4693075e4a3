// The power policy unit's base through its bus port and its debug adapter:
// the access rule, the traces of register accesses, debugger accesses and
// the ignored ppuhwstat input. One simulation per test case.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "power_bench.h"

namespace ppu_base_test {
namespace {

using namespace power_test;

// The result the bench expects from an access the unit refuses. Where the tests pass no result, a
// successful access is what they ask for.
constexpr qfx::Tx_Result kAbort = qfx::Tx_Result::ABORT;

// A refused access must fail on the bus, leave no trace and change no register. The table drives
// each case through the bus port, then the trace count and the register value are checked, in that
// order.
TEST(PpuBase, NarrowAndMisalignedAccessesAreRefusedWithoutATrace) {
    UnitBench bench;
    bench.dut.start();
    runScript([&] {
        // Clears the log so that records made before the script do not enter the count below.
        bench.forgetTraces();
        struct Refused {
            const char* step;
            bool write;
            periph_rig::Access access;
        };
        // Each row breaks one rule. PPU_IMR, at 0x030, is aligned for the widths 1, 2 and 8, so
        // those rows fail by width alone. The word rows fail by address alone: 0x032 is two bytes
        // past a word boundary and 0x031 is one byte past.
        const Refused refused[] = {
            {"byte read", false, {PPU_IMR, 1}},          {"halfword read", false, {PPU_IMR, 2}},
            {"misaligned word read", false, {0x032, 4}}, {"doubleword read", false, {PPU_IMR, 8}},
            {"byte write", true, {PPU_IMR, 1}},          {"halfword write", true, {PPU_IMR, 2}},
            {"misaligned word write", true, {0x031, 4}},
        };
        for (const Refused& r : refused) {
            // The write data 0xFF would show if it got through, because the register accepts bit 0
            // and its value 0x7A has that bit clear.
            if (r.write)
                bench.bus.writeChecked(r.step, r.access, 0xFF, kAbort);
            else
                bench.bus.readChecked(r.step, r.access, 0, kAbort);
        }
        // The count has to come before the register read that follows, since that read succeeds
        // and is traced itself.
        periph_rig::check("traces of refused accesses", 0, bench.traces.records.size());
        bench.expect("PPU_IMR unchanged", PPU_IMR, 0x7A);
    });
}

// The fields of each report: offset, values and register name as traced.
TEST(PpuBase, EveryAlignedWordAccessSucceedsAndIsTraced) {
    UnitBench bench;
    bench.dut.start();
    runScript([&] {
        // The seven accesses from here on make records 0 to 6, one each and in this order. Adding
        // or moving a step shifts the indexes checked after the script.
        bench.forgetTraces();
        // The last register sits at 0xFFC, so 0x1000 is past the map. Like the gap at 0x01C, it is
        // answered with success, and a read there gives 0.
        bench.expect("beyond the registers", 0x1000, 0);
        bench.write("between two registers", 0x01C, 5);
        bench.expect("PPU_IMR", PPU_IMR, 0x7A);
        // Only some bits are stored: 0xFFFFFF03 becomes 0x01000003, which keeps the low byte 0x03
        // and bit 24 and drops the other high bits.
        bench.write("PPU_IMR", PPU_IMR, 0xFFFFFF03);
        bench.write("read-only PPU_PWSR", PPU_PWSR, 6);
        bench.expect("write-only PPU_UNLK", PPU_UNLK, 0);
        bench.expect("PPU_PWSR unchanged", PPU_PWSR, 0);
    });
    const std::vector<periph_rig::TraceRecord>& r = bench.traces.records;
    // An assertion and not an expectation, so that a short log ends the test before the indexes
    // below run past its end.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].source, "PPU_AccessToUnimplementedRegister");
    EXPECT_EQ(r[0].values, (std::map<std::string, uint64_t>{{"READ", 1}, {"ADDR", 0x1000}}));
    EXPECT_EQ(r[1].source, "PPU_AccessToUnimplementedRegister");
    EXPECT_EQ(r[1].values, (std::map<std::string, uint64_t>{{"READ", 0}, {"ADDR", 0x01C}}));
    EXPECT_EQ(r[2].source, "PPU_RegRead");
    EXPECT_EQ(r[2].values, (std::map<std::string, uint64_t>{{"REG_OFFSET", PPU_IMR}, {"VALUE", 0x7A}}));
    EXPECT_EQ(r[2].texts, (std::map<std::string, std::string>{{"REG_NAME", "PPU_IMR"}}));
    EXPECT_EQ(r[3].source, "PPU_RegWrite");
    // For a write, VALUE is the content before it and UPDATED_VALUE is what the register holds
    // afterwards, not the word that was on the bus.
    EXPECT_EQ(r[3].values, (std::map<std::string, uint64_t>{
                               {"REG_OFFSET", PPU_IMR}, {"VALUE", 0x7A}, {"UPDATED_VALUE", 0x01000003}}));
    EXPECT_EQ(r[3].texts, (std::map<std::string, std::string>{{"REG_NAME", "PPU_IMR"}}));
    EXPECT_EQ(r[4].source, "PPU_WriteToReadOnlyRegister");
    EXPECT_EQ(r[4].values, (std::map<std::string, uint64_t>{{"ADDR", PPU_PWSR}}));
    // A read of a write-only register is reported by this record in place of PPU_RegRead, so one
    // access still makes one record.
    EXPECT_EQ(r[5].source, "PPU_ReadToWriteOnlyRegister");
    EXPECT_EQ(r[5].values, (std::map<std::string, uint64_t>{{"ADDR", PPU_UNLK}}));
    EXPECT_EQ(r[6].source, "PPU_RegRead");
}

TEST(PpuBase, TheDebuggerSeesTheMapAndItsAccessesActLikeBusAccesses) {
    UnitBench bench(loom::Params{{"default_power_state_on", "1"}});
    // The tests that open a debug view configure the unit before starting it. The tests that use
    // only the bus and the ports go straight to start.
    bench.dut.configure();
    bench.dut.start();
    periph_rig::DebugView view = bench.dut.debugView();
    const std::vector<std::string> registers = view.registersIn("Default");
    ASSERT_EQ(registers.size(), 32u);
    EXPECT_EQ(registers.front(), "PPU_PWPR: ");
    // The list runs in ascending offset order, each entry being the name, a colon and a space.
    // Seven registers fill 0x000 to 0x018, and 0x01C is empty, so index 7 is the one at 0x020.
    EXPECT_EQ(registers[7], "PPU_PWCR: ");
    EXPECT_EQ(registers.back(), "COMPONENT_ID_3: ");
    runScript([&] {
        bench.forgetTraces();
        checkLevel("powered after reset", Level::Released, bench.powerdown.level());
        // The unit starts ON without the active signal, so this static OFF completes inside the
        // write and the next line can already see the power-down.
        view.writeRegister("PPU_PWPR", 0);
        checkLevel("the debugger's OFF powers down", Level::Asserted, bench.powerdown.level());
        periph_rig::check("ppuhwstat", 0x01, bench.ppuhwstat.value());
        periph_rig::check("PPU_PWSR through the debugger", 0, view.readRegister("PPU_PWSR"));
        bench.expect("PPU_COMPONENT_ID_3 on the bus", 0xFFC, 0xB1);
        view.writeRegister("PPU_UNLK", 1);
    });
    const std::vector<periph_rig::TraceRecord>& r = bench.traces.records;
    // Two debugger writes, one debugger read and one bus read make four records. A traced read
    // ahead of the PPU_UNLK write would make a fifth.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].source, "PPU_RegWrite");
    EXPECT_EQ(r[0].values.at("UPDATED_VALUE"), 0u);
    EXPECT_EQ(r[1].source, "PPU_RegRead");
    EXPECT_EQ(r[1].texts.at("REG_NAME"), "PPU_PWSR");
    // A debugger's write of a write-only register reads it quietly first.
    EXPECT_EQ(r[3].source, "PPU_RegWrite");
    EXPECT_EQ(r[3].texts.at("REG_NAME"), "PPU_UNLK");
}

// The unit's register map: each register's id is its offset.
TEST(PpuBase, TheDebuggerSeesEachRegisterByItsOffset) {
    const std::pair<const char*, uint32_t> kMap[] = {
        {"PPU_PWPR", 0x000},       {"PPU_PWSR", 0x004},       {"PPU_SCSR", 0x008},
        {"PPU_DISR", 0x00C},       {"PPU_MISR", 0x010},       {"PPU_STSR", 0x014},
        {"PPU_UNLK", 0x018},       {"PPU_PWCR", 0x020},       {"PPU_IMR", 0x030},
        {"PPU_ISR", 0x034},        {"PPU_IESR", 0x038},       {"PPU_FUNRR", 0x050},
        {"PPU_FULRR", 0x054},      {"PPU_MEMRR", 0x058},      {"PPU_EDTR0", 0x060},
        {"PPU_EDTR1", 0x064},      {"PPU_DCCR0", 0x070},      {"PPU_DCCR1", 0x074},
        {"PPU_IIDR", 0xFC8},       {"PPU_AIDR", 0xFCC},       {"PERIPH_ID_4", 0xFD0},
        {"PERIPH_ID_5", 0xFD4},    {"PERIPH_ID_6", 0xFD8},    {"PERIPH_ID_7", 0xFDC},
        {"PERIPH_ID_0", 0xFE0},    {"PERIPH_ID_1", 0xFE4},    {"PERIPH_ID_2", 0xFE8},
        {"PERIPH_ID_3", 0xFEC},    {"COMPONENT_ID_0", 0xFF0}, {"COMPONENT_ID_1", 0xFF4},
        {"COMPONENT_ID_2", 0xFF8}, {"COMPONENT_ID_3", 0xFFC},
    };
    UnitBench bench;
    bench.dut.configure();
    bench.dut.start();
    periph_rig::DebugView view = bench.dut.debugView();
    ASSERT_EQ(view.registersIn("Default").size(), std::size(kMap));
    // With the equal sizes checked above, a match for each distinct name also rules out a register
    // in the view that the table lacks.
    for (const auto& [name, offset] : kMap) EXPECT_EQ(view.registerId(name), offset) << name;
    runScript([&] {
        bench.write("PPU_IMR on the bus", PPU_IMR, 0x03);
        // The value goes in by the bus and comes out by the debugger, which shows that both reach
        // the same register. 0x03 differs from the reset value 0x7A, so a stale read would fail.
        periph_rig::check("PPU_IMR by its offset", 0x03, view.readRegister("PPU_IMR"));
    });
}

// A debugger's write of a read-only register is the bus's: it succeeds, is
// traced and changes nothing.
TEST(PpuBase, ADebuggersWriteOfAReadOnlyRegisterSucceedsAndIsTraced) {
    UnitBench bench;
    bench.dut.configure();
    bench.dut.start();
    periph_rig::DebugView view = bench.dut.debugView();
    runScript([&] {
        bench.forgetTraces();
        // The unit starts OFF, so a 6 that got through would read back as ON.
        view.writeRegister("PPU_PWSR", 6);
        view.writeRegister("PERIPH_ID_0", 0);
        bench.expect("PPU_PWSR unchanged", PPU_PWSR, 0);
        bench.expect("PERIPH_ID_0 unchanged", 0xFE0, 0xB4);
    });
    const std::vector<periph_rig::TraceRecord>& r = bench.traces.records;
    // A lower bound, because the two bus reads that confirm the values may add records after the
    // two that matter.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].source, "PPU_WriteToReadOnlyRegister");
    EXPECT_EQ(r[0].values, (std::map<std::string, uint64_t>{{"ADDR", PPU_PWSR}}));
    EXPECT_EQ(r[1].source, "PPU_WriteToReadOnlyRegister");
    EXPECT_EQ(r[1].values, (std::map<std::string, uint64_t>{{"ADDR", 0xFE0}}));
}

// The unit sends its power state through ppuhwstat, and here a peer sends a value back the other
// way. It must cause no trace, no drive of powerdown and no change of status.
TEST(PpuBase, AValueSentIntoPpuhwstatChangesNothing) {
    UnitBench bench;
    periph_rig::InputDriver<loom::ValuePort> peer(bench.dut.port("ppuhwstat"));
    bench.dut.start();
    runScript([&] {
        bench.forgetTraces();
        // The baseline is taken after start, so drives made during reset do not count against the
        // unit.
        const size_t drives = bench.powerdown.changes.size();
        // 0x40 is what the unit itself sends when ON. A unit that took the value in while OFF
        // would betray it in its status.
        peer.drive(0x40u);
        periph_rig::check("no trace", 0, bench.traces.records.size());
        periph_rig::check("powerdown not driven", drives, bench.powerdown.changes.size());
        bench.expect("PPU_PWSR still OFF", PPU_PWSR, 0);
    });
}

}  // namespace
}  // namespace ppu_base_test
