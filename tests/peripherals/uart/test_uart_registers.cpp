// The UART's register block without a clock (so no character period
// passes): the register map under a scripted master, the interrupt lines of
// a transmit overrun, and what a debugger sees of registers and parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/support/etfr_register.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;

// Checks the UART's registers from two sides, as a bus master sees them and as a debugger does,
// with nothing driving its clock. Bus tests are tables of steps that the fixture plays in order on
// one device, so each row depends on the state the rows above it left behind. Because no character
// period passes, a byte written to the data register stays held and a second one overruns it.
// Probes on two interrupt outputs record the level changes that such writes cause. The debugger
// tests go through the component's debug view instead and expect the same masks and ranges to
// apply.
struct Step {
    const char* step;
    bool write;
    uint64_t address;
    uint32_t size;
    uint64_t value;
};

class UartRegisters : public ::testing::Test {
protected:
    // Both probes are connected before the component is configured and started, so a level change
    // during start-up would be recorded too and would upset the change count of the overrun test.
    UartRegisters() {
        periph_rig::installRigAdapterMaker();
        dut.port("txInt")->connectTo(&txInt.port());
        dut.port("txOvrInt")->connectTo(&txOvrInt.port());
        dut.configure();
        dut.start();
    }

    // For a write, `value` is the word sent; for a read, it is the word expected back.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (s.write)
                cpu.writeChecked(s.step, {s.address, s.size}, s.value);
            else
                cpu.readChecked(s.step, {s.address, s.size}, s.value);
        }
    }

    // Members are built in this order and destroyed in reverse. The scheduler comes first so that
    // it outlives the component, and `cpu` comes last because its initializer already asks `dut`
    // for a port.
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{
        nms::new_QWELL_UART_ComponentFactory(), "top:uart", {}, zrk_test::FakeScheduler::context()};
    periph_rig::SignalProbe txInt;
    periph_rig::SignalProbe txOvrInt;
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus")};
};

// These fill `Step::write`, so a table row reads as name, direction, address, size and value.
constexpr bool R = false;
constexpr bool W = true;

// Reads pick bytes out of the containing word: with 0x23456 in the divisor, the byte at 0x011 is
// 0x34 and the half-word at 0x012 is 0x0002. Writes are not split up that way, so a byte written
// at 0x001 is dropped while one at 0x000 fills the data register. Control has to be cleared before
// the data rows, as these expect the byte to stay held.
TEST_F(UartRegisters, MapIdentificationAndWidths) {
    run({
        {"baud divisor after reset", R, 0x010, 4, 16},
        {"baud divisor keeps 20 bits", W, 0x010, 4, 0x123456},
        {"baud divisor read back", R, 0x010, 4, 0x23456},
        {"control 0xFF", W, 0x008, 4, 0xFF},
        {"control reads 0xBF", R, 0x008, 4, 0xBF},
        {"control cleared", W, 0x008, 4, 0},
        {"8-byte read: the register, then zeros", R, 0x010, 8, 0x23456},
        {"half-word at 0x012", R, 0x012, 2, 0x0002},
        {"byte at 0x011", R, 0x011, 1, 0x34},
        {"unmapped offset", R, 0x014, 4, 0},
        {"write of an unmapped offset", W, 0x100, 4, 0xFFFFFFFF},
        {"PID4", R, 0xFD0, 4, 0x05},
        {"PID5", R, 0xFD4, 4, 0},
        {"PID0", R, 0xFE0, 4, 0x21},
        {"PID1", R, 0xFE4, 4, 0x78},
        {"PID2", R, 0xFE8, 4, 0x1A},
        {"PID3", R, 0xFEC, 4, 0},
        {"CID0", R, 0xFF0, 4, 0x0D},
        {"CID1", R, 0xFF4, 4, 0xF0},
        {"CID2", R, 0xFF8, 4, 0x05},
        {"CID3", R, 0xFFC, 4, 0xB1},
        {"identification ignores writes", W, 0xFE4, 4, 0},
        {"PID1 kept", R, 0xFE4, 4, 0x78},
        {"byte write at 0x001 is no register", W, 0x001, 1, 0x41},
        {"nothing held", R, 0x004, 4, 0},
        {"byte write at 0x000: the byte, zero-extended", W, 0x000, 1, 0x41},
        {"holding byte full", R, 0x004, 4, 0x1},
        {"data word", R, 0x000, 4, 0x41},
    });
}

TEST_F(UartRegisters, DoubleWriteOverrunsAndOnlyClearingWritesLowerTheLine) {
    run({
        {"transmit overrun interrupt only", W, 0x008, 4, 0x10},
        {"first character", W, 0x000, 4, 'a'},
        {"second character", W, 0x000, 4, 'b'},
        {"full and overrun", R, 0x004, 4, 0x5},
        {"overrun interrupt", R, 0x00C, 4, 0x4},
    });
    // The first character only fills the holding byte; the second one raises the line, which makes
    // one change. Status 0x5 is full (0x1) plus overrun (0x4).
    EXPECT_EQ(txOvrInt.changes.size(), 1u);
    EXPECT_EQ(txOvrInt.level(), SignalState::Asserted);
    run({{"disabling the interrupt", W, 0x008, 4, 0}});
    EXPECT_EQ(txOvrInt.level(), SignalState::Asserted) << "control lowers nothing";
    run({
        {"clear the overrun through the status", W, 0x004, 4, 0x4},
        {"full only", R, 0x004, 4, 0x1},
        {"interrupt cleared", R, 0x00C, 4, 0},
    });
    EXPECT_EQ(txOvrInt.level(), SignalState::Released);
    EXPECT_EQ(txInt.level(), SignalState::Released) << "every clear bit's line is lowered";
}

TEST_F(UartRegisters, DebugViewListsTheFiveRegistersThenEtfr) {
    periph_rig::DebugView view = dut.debugView();
    EXPECT_EQ(view.registersIn("Default"),
              (std::vector<std::string>{"QWELL_UART_Data: ", "QWELL_UART_State: ", "QWELL_UART_Ctrl: ",
                                        "QWELL_UART_Int: ", "QWELL_UART_BaudDiv: "}));
    EXPECT_EQ(view.registersIn("ExtendedTargetFeatureRegisterGroup"),
              std::vector<std::string>{"ETFR: Extended Target Features"});
    EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(view.target()), "ETFR");
    // Each register reaches the register routines under its offset.
    view.writeRegister("QWELL_UART_Ctrl", 0xFF);
    // Control drops bit 0x40 for the debugger just as it does for the bus, so 0xFF reads back as
    // 0xBF.
    EXPECT_EQ(view.readRegister("QWELL_UART_Ctrl"), 0xBFu);
    view.writeRegister("QWELL_UART_Ctrl", 0);
    view.writeRegister("QWELL_UART_BaudDiv", 0xFFFFFFFF);
    EXPECT_EQ(view.readRegister("QWELL_UART_BaudDiv"), 0xFFFFFu);
}

TEST_F(UartRegisters, ParametersThroughTheDebugger) {
    periph_rig::DebugView view = dut.debugView();
    EXPECT_EQ(view.readParameter("rx_overrun_mode"), 2);
    EXPECT_EQ(view.readTextParameter("in_file_escape_sequence"), "##");
    EXPECT_EQ(view.readParameter("shutdown_on_eot"), 0);
    // A debugger's value outside the range is refused and the old one stays, whereas a property
    // outside the range is clamped at construction.
    EXPECT_NE(view.writeParameter("rx_overrun_mode", 3), quorix::QEDI_RET_OK) << "outside 0 to 2";
    EXPECT_NE(view.writeParameter("rx_overrun_mode", -1), quorix::QEDI_RET_OK);
    EXPECT_EQ(view.readParameter("rx_overrun_mode"), 2);
    EXPECT_EQ(view.writeTextParameter("shutdown_tag", "END"), quorix::QEDI_RET_OK);
    EXPECT_EQ(view.readTextParameter("shutdown_tag"), "END");
}

TEST(UartConstruction, ParametersComeFromTheProperties) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    periph_rig::ComponentUnderTest dut(
        nms::new_QWELL_UART_ComponentFactory(), "top:uart",
        {{"rx_overrun_mode", "7"}, {"shutdown_on_eot", "yes"}, {"in_file_escape_sequence", "%%"}},
        zrk_test::FakeScheduler::context());
    // Configuring is enough for the parameters to be readable; this component is not started.
    dut.configure();
    periph_rig::DebugView view = dut.debugView();
    EXPECT_EQ(view.readParameter("rx_overrun_mode"), 2) << "clamped into its range";
    EXPECT_EQ(view.readParameter("shutdown_on_eot"), 1);
    EXPECT_EQ(view.readTextParameter("in_file_escape_sequence"), "%%");
    EXPECT_EQ(dut.drive().getProperty("component_name"), "QWELL_UART");
    EXPECT_EQ(dut.drive().getProperty("description"), "VELK QWELL UART Module");
}

}  // namespace
