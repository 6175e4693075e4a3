// The general-purpose port from its factory under a scripted master, with a
// driver on its input and probes on its output and interrupt; it has no
// clock, so no simulation runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;

// Works the port through its register bus and its input, then compares the registers, the values
// sent to the output probe and the levels sent to the interrupt probe. A DATA or DATAOUT write
// drives the output at once. An input update judges the interrupt anew and drives its level even
// if that is unchanged; an acknowledgement drives it too, while interrupt configuration waits for
// the next input. The probes keep repeated values, so tests check the number of drives as well as
// the levels.
enum Offset : uint64_t {
    DATA = 0x000,
    DATAOUT = 0x004,
    OUTENSET = 0x010,
    OUTENCLR = 0x014,
    ALTFUNCSET = 0x018,
    ALTFUNCCLR = 0x01C,
    INTENSET = 0x020,
    INTENCLR = 0x024,
    INTTYPESET = 0x028,
    INTTYPECLR = 0x02C,
    INTPOLSET = 0x030,
    INTPOLCLR = 0x034,
    INTSTATUSCLR = 0x038,
};

constexpr qfx::Tx_Result OK = qfx::Tx_Result::OK;
constexpr qfx::Tx_Result REFUSED = qfx::Tx_Result::ABORT;

class Gpio : public ::testing::Test {
protected:
    // Both probes are connected before configure() and start(), so anything driven during start-up
    // would show in their lists too.
    Gpio() {
        periph_rig::installRigAdapterMaker();
        dut.port("GPIO_Out")->connectTo(&out.port());
        dut.port("GPIO_Intr")->connectTo(&intr.port());
        dut.configure();
        dut.start();
    }

    void write(const char* step, uint64_t offset, uint32_t value) { cpu.writeChecked(step, {offset}, value); }
    void expect(const char* step, uint64_t offset, uint32_t value) { cpu.readChecked(step, {offset}, value); }
    // The levels driven on GPIO_Intr since the last call.
    std::vector<SignalState> interrupts() {
        std::vector<SignalState> levels;
        for (size_t i = seenInterrupts_; i < intr.changes.size(); ++i)
            levels.push_back(intr.changes[i].second);
        // Moving the mark makes the next call begin at the first level not yet returned; a call
        // whose result is dropped just skips the earlier levels.
        seenInterrupts_ = intr.changes.size();
        return levels;
    }

    // Members are built in this order and destroyed in reverse: the scheduler comes before the
    // component, and the component before the driver and the master that take its ports.
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{
        nms::new_QWELL_GPIO_ComponentFactory(), "top:gpio", {}, zrk_test::FakeScheduler::context()};
    periph_rig::ValueProbe<nms::Value_45, unsigned int> out;
    periph_rig::SignalProbe intr;
    periph_rig::InputDriver<nms::Value_45> in{dut.port("GPIO_In")};
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus")};

private:
    size_t seenInterrupts_ = 0;
};

constexpr SignalState A = SignalState::Asserted;
constexpr SignalState R = SignalState::Released;
using Levels = std::vector<SignalState>;

TEST_F(Gpio, DataWritesKeepAllBitsAndDriveTheOutputEveryTime) {
    write("DATA 0xFF", DATA, 0xFF);
    expect("DATAOUT follows", DATAOUT, 0xFF);
    write("DATA with bit 16", DATA, 0x1ABCD);
    expect("DATA keeps 32 bits", DATA, 0x1ABCD);
    expect("DATAOUT keeps 32 bits", DATAOUT, 0x1ABCD);
    // A direct DATAOUT write drives the output even with an equal value, which makes this the
    // third entry in the probe's list.
    write("DATAOUT alone, same value", DATAOUT, 0x1ABCD);
    expect("DATA kept", DATA, 0x1ABCD);
    ASSERT_EQ(out.changes.size(), 3u);
    EXPECT_EQ(out.changes[0].second, 0xFFu);
    EXPECT_EQ(out.changes[1].second, 0x1ABCDu);
    EXPECT_EQ(out.changes[2].second, 0x1ABCDu);
}

TEST_F(Gpio, MaskedWindowsSelectPinsByAddress) {
    write("all pins output", OUTENSET, 0xFFFF);
    write("DATA 0x00FF", DATA, 0x00FF);
    // Address bits 9:2 are the pin mask: 0x43C is 0x400 + (0x0F << 2), so pins 3:0 take the
    // written bits and the others keep theirs. DATAOUT goes from 0xFF to 0xF0 while DATA stays
    // 0xFF.
    write("masked write of 0 at 0x43C", 0x43C, 0x0000);
    EXPECT_EQ(out.value(), 0xF0u) << "pins 3:0 of DATAOUT cleared";
    expect("a masked read shows DATA, not DATAOUT", 0x43C, 0x0F);
    // In the window at 0x800 the mask applies to pins 15:8. Address 0xBFC gives mask 0xFF, so 0xA5
    // is taken from the value and its low byte is dropped.
    write("high window: pins 15:8", 0xBFC, 0xA5FF);
    EXPECT_EQ(out.value(), 0xA5F0u) << "only the selected high pins";
    expect("DATAOUT", DATAOUT, 0xA5F0);
    write("all pins input", OUTENCLR, 0xFFFF);
    in.drive(0x1A5C3u);
    expect("high byte of the input", 0xBFC, 0xA500);
    expect("low byte of the input", 0x7FC, 0x00C3);
    // The byte comes from bits 15:8 of the word 0xA500; the low address bits choose the byte and
    // leave the mask at 0xFF.
    cpu.readChecked("byte read at 0xBFD", {0xBFD, 1}, 0xA5);
    expect("mask 0x81 of the low window", 0x400 + 4 * 0x81, 0x81);
    // Pins 7:4 now come from DATA, where 0xFF gives 0xF0, and pins 3:0 from the input, where 0xC3
    // gives 0x03: together 0xF3.
    write("pins 7:4 output", OUTENSET, 0xF0);
    expect("DATA for outputs, input for the others", 0x7FC, 0xF3);
}

TEST_F(Gpio, ConfigurationRegistersReadBackTheirStateWords) {
    const struct {
        uint64_t set, clear;
    } pairs[] = {{OUTENSET, OUTENCLR},
                 {ALTFUNCSET, ALTFUNCCLR},
                 {INTENSET, INTENCLR},
                 {INTTYPESET, INTTYPECLR},
                 {INTPOLSET, INTPOLCLR}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.set);
        expect("starts at 0", pair.set, 0);
        write("set all 32 bits", pair.set, 0xFFFF0F0F);
        // A set write adds the bits written as 1 and a clear write removes them: 0xFFFF0F0F
        // without 0x00FF000F is 0xFF000F00, and both addresses of the pair return that one word.
        write("clear some", pair.clear, 0x00FF000F);
        expect("set register", pair.set, 0xFF000F00);
        expect("clear register", pair.clear, 0xFF000F00);
        write("clear the rest", pair.clear, 0xFFFFFFFF);
    }
    EXPECT_TRUE(out.changes.empty());
    EXPECT_TRUE(intr.changes.empty()) << "no configuration write drives the interrupt";
}

TEST_F(Gpio, LevelInterruptsFollowTheInputAndPolarityMeansLow) {
    write("enable pin 0", INTENSET, 0x1);
    in.drive(0x1u);
    in.drive(0x0u);
    EXPECT_EQ(interrupts(), (Levels{A, R})) << "polarity 0: pending while high";
    // This write drives no level itself, so the list below holds just the results of the two
    // inputs that follow.
    write("polarity 1", INTPOLSET, 0x1);
    in.drive(0x0u);
    in.drive(0x1u);
    EXPECT_EQ(interrupts(), (Levels{A, R})) << "polarity 1: pending while low";
    in.drive(0x10000u);
    EXPECT_EQ(interrupts(), (Levels{A})) << "0x10000 is seen as 0";
    expect("pending bits", INTSTATUSCLR, 0x1);
}

TEST_F(Gpio, EdgeInterruptsLastOneUpdate) {
    write("enable pins 0 and 1", INTENSET, 0x3);
    write("edge type", INTTYPESET, 0x3);
    // For an edge pin, polarity 1 means rising and 0 falling, so pin 1 waits for a fall. Each
    // input is compared with the one before it, and the first with 0.
    write("pin 0 rising", INTPOLSET, 0x1);
    in.drive(0x2u);
    // From 0x2 to 0x1 pin 0 rises and pin 1 falls together, so both meet their edge; the last two
    // inputs of the test try pin 1 alone.
    in.drive(0x1u);
    in.drive(0x1u);
    in.drive(0x0u);
    EXPECT_EQ(interrupts(), (Levels{R, A, R, R})) << "rising on pin 0 only";
    in.drive(0x2u);
    in.drive(0x0u);
    EXPECT_EQ(interrupts(), (Levels{R, A})) << "falling on pin 1";
}

TEST_F(Gpio, EnablingDoesNotDriveUntilTheNextInput) {
    in.drive(0x1u);
    write("enable while the level holds", INTENSET, 0x1);
    // The single level comes from the input given while pin 0 was still disabled; the enable added
    // none, although the pin was high.
    EXPECT_EQ(interrupts(), (Levels{R}));
    in.drive(0x1u);
    EXPECT_EQ(interrupts(), (Levels{A}));
}

TEST_F(Gpio, AnAcknowledgedEdgeStaysClearedAndALevelAssertsAgain) {
    write("enable pins 0 and 1", INTENSET, 0x3);
    write("pin 0 rising edge", INTTYPESET, 0x1);
    write("pin 0 polarity", INTPOLSET, 0x1);
    in.drive(0x0u);
    in.drive(0x1u);
    EXPECT_EQ(interrupts(), (Levels{R, A}));
    // Bits written as 1 clear those pins' pending state, and the write itself drives the line
    // without waiting for an input.
    write("acknowledge pin 0", INTSTATUSCLR, 0x1);
    EXPECT_EQ(interrupts(), (Levels{R}));
    expect("nothing pending", INTSTATUSCLR, 0);
    in.drive(0x1u);
    EXPECT_EQ(interrupts(), (Levels{R})) << "an equal input is no new edge";
    in.drive(0x3u);
    EXPECT_EQ(interrupts(), (Levels{A})) << "pin 1, level, high";
    write("acknowledge pin 1", INTSTATUSCLR, 0x2);
    EXPECT_EQ(interrupts(), (Levels{R}));
    // A level pin is judged by its present state, so an acknowledgement lasts only until the next
    // input that still has the pin high.
    in.drive(0x3u);
    EXPECT_EQ(interrupts(), (Levels{A})) << "the level still holds";
}

// Reads may be narrower than a word if they are aligned to their size, but a write must start at a
// word address, and 8 bytes are refused both ways. Unmapped words read 0 and still answer OK.
TEST_F(Gpio, AccessWidthsAndAlignment) {
    const struct {
        const char* step;
        bool write;
        uint64_t address;
        uint32_t size;
        // The value to write, or the one a read should return. A narrow write replaces the whole
        // register: one byte 0xAB turns DATAOUT from 0x12345678 into 0xAB.
        uint64_t value;
        qfx::Tx_Result result;
    } steps[] = {
        {"DATA", true, DATA, 4, 0x12345678, OK},
        {"2-byte read at 0x002", false, 0x002, 2, 0x1234, OK},
        {"2-byte read at 0x001", false, 0x001, 2, 0, REFUSED},
        {"8-byte read", false, 0x000, 8, 0, REFUSED},
        {"1-byte write at 0x001", true, 0x001, 1, 0xFF, REFUSED},
        {"DATA unchanged", false, DATA, 4, 0x12345678, OK},
        {"1-byte write at 0x004: the byte, zero-extended", true, DATAOUT, 1, 0xAB, OK},
        {"DATAOUT", false, DATAOUT, 4, 0xAB, OK},
        {"2-byte write at 0x006 is not at a word", true, 0x006, 2, 0xFFFF, REFUSED},
        {"8-byte write", true, DATA, 8, 0, REFUSED},
        {"PID1", false, 0xFE4, 4, 0x78, OK},
        {"PID0", false, 0xFE0, 4, 0x20, OK},
        {"PID2", false, 0xFE8, 4, 0x1A, OK},
        {"PID4", false, 0xFD0, 4, 0x05, OK},
        {"PID5", false, 0xFD4, 4, 0, OK},
        {"CID3", false, 0xFFC, 4, 0xB1, OK},
        {"identification ignores writes", true, 0xFE4, 4, 0, OK},
        {"PID1 kept", false, 0xFE4, 4, 0x78, OK},
        {"unmapped", false, 0x008, 4, 0, OK},
        {"unmapped above the windows", false, 0xC00, 4, 0, OK},
    };
    // The rows share one component and run in order, so a read row checks what the writes above it
    // left behind.
    for (const auto& s : steps) {
        if (s.write)
            cpu.writeChecked(s.step, {s.address, s.size}, s.value, s.result);
        else
            cpu.readChecked(s.step, {s.address, s.size}, s.value, s.result);
    }
    EXPECT_EQ(out.changes.size(), 2u) << "refused writes drive nothing";
}

TEST_F(Gpio, ResetClearsTheDataWithoutDrivingAndKeepsTheConfiguration) {
    write("DATA", DATA, 0x55);
    write("outputs", OUTENSET, 0xF);
    write("enable", INTENSET, 0x1);
    write("edge", INTTYPESET, 0x1);
    write("rising", INTPOLSET, 0x1);
    in.drive(0x1u);
    // Reset sets DATA and DATAOUT to 0 without sending that 0 to the output, so the probe still
    // holds one entry, from the DATA write.
    dut.drive().reset(0);
    expect("DATAOUT cleared", DATAOUT, 0);
    expect("DATA cleared", DATA, 0);
    expect("outen kept", OUTENSET, 0xF);
    EXPECT_EQ(out.changes.size(), 1u);
    // Drops the levels driven so far, so that the check below sees just the next input's.
    interrupts();
    in.drive(0x1u);
    EXPECT_EQ(interrupts(), (Levels{A})) << "the last input was forgotten: a rising edge again";
}

TEST_F(Gpio, DebugViewListsTheFifteenRegistersWithSideEffects) {
    periph_rig::DebugView view = dut.debugView();
    EXPECT_EQ(view.registersIn("Default"),
              (std::vector<std::string>{
                  "DATA: Data", "DATAOUT: Data out", "OUTENSET: Data direction set",
                  "OUTENCLR: Data direction clear", "ALTFUNCSET: Alt function set",
                  "ALTFUNCCLR: Alt function clear", "INTENSET: Interrupt enable", "INTENCLR: Interrupt clear",
                  "INTTYPESET: Interrupt type set", "INTTYPECLR: Interrupt type clear",
                  "INTPOLSET: Interrupt polarity set", "INTPOLCLR: Interrupt polarity clear",
                  "INTSTATUSCLR: Interrupt Status/Clear", "MASKLOWBYTE: Interrupt Mask",
                  "MASKHIGHBYTE: Interrupt Mask"}));
    EXPECT_EQ(view.registersIn("ExtendedTargetFeatureRegisterGroup"),
              std::vector<std::string>{"ETFR: Extended Target Features"});
    view.writeRegister("DATA", 0x1234);
    EXPECT_EQ(out.value(), 0x1234u) << "a debugger's write drives GPIO_Out";
    // The mask registers show DATA for output pins and the input for the rest, so all 16 pins are
    // made outputs first. Then 0x1234 splits into 0x34 and 0x1200.
    view.writeRegister("OUTENSET", 0xFFFF);
    EXPECT_EQ(view.readRegister("MASKLOWBYTE"), 0x34u);
    EXPECT_EQ(view.readRegister("MASKHIGHBYTE"), 0x1200u);
}

}  // namespace
