// The VGA interface from its factory with fakes for the display model's
// three ports; no simulation runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/protocol/bus_protocols.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/common/register_lanes.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using ValueState = periph_rig::ValueProbe<nms::ValueState_45, unsigned int>;

// Exercises the VGA interface through its two bus windows, each with a scripted master of its own.
// Accesses to the register window are answered by the component, which takes LED and switch values
// from the probes on its other ports. Accesses to the image window are passed on to a fake memory
// that logs them and returns a result chosen by the test. The remaining tests build the component
// with other parameters or look at it through the debugger.
enum VgaOffset : uint64_t { LED = 0x004, DIP_SWITCHES = 0x00C, CONSTANT = 0xFF8, SCC_ID = 0xFFC };

// The display model's image memory as the VGA interface reaches it: every
// device call recorded with its address, size, data word and kind; reads
// answer `readValue`; every call answers `result`.
struct FakeImageMemory {
    struct Call {
        std::string kind;
        uint64_t address;
        uint32_t size;
        uint32_t word;
        // Lets the tests compare whole call lists. `kind` is a string and not a pointer, so it is
        // compared by its text.
        bool operator==(const Call& other) const {
            return kind == other.kind && address == other.address && size == other.size && word == other.word;
        }
    };

    // The four device calls are bound separately, so the recorded kind shows whether an access
    // came as a normal or a debug one.
    FakeImageMemory() {
        auto& c = port.connector;
        loom::bindBehaviour<&FakeImageMemory::read>(c.read, this);
        loom::bindBehaviour<&FakeImageMemory::write>(c.write, this);
        loom::bindBehaviour<&FakeImageMemory::debugRead>(c.debugRead, this);
        loom::bindBehaviour<&FakeImageMemory::debugWrite>(c.debugWrite, this);
    }

    // A read is logged with word 0, since it carries no data in. The data word is filled in
    // whatever `result` says, so a test can refuse an access without changing `readValue`.
    qfx::Tx_Result answer(const char* kind, const qfx::ReadTransaction& tx) {
        calls.push_back({kind, tx.getAddress(), tx.getAccessWidth(), 0});
        loom::periph::answerRegisterRead(tx, readValue);
        return result;
    }
    qfx::Tx_Result take(const char* kind, const qfx::WriteTransaction& tx) {
        calls.push_back({kind, tx.getAddress(), tx.getAccessWidth(), loom::periph::writtenRegisterValue(tx)});
        return result;
    }
    qfx::Tx_Result read(qfx::ReadTransaction tx) { return answer("read", tx); }
    qfx::Tx_Result debugRead(qfx::ReadTransaction tx) { return answer("debugRead", tx); }
    qfx::Tx_Result write(qfx::WriteTransaction tx) { return take("write", tx); }
    qfx::Tx_Result debugWrite(qfx::WriteTransaction tx) { return take("debugWrite", tx); }

    nms::QFXDevice_45 port;
    std::vector<Call> calls;
    // Reads return this fixed word at any address; written data is logged but not stored.
    uint32_t readValue = 0;
    qfx::Tx_Result result = qfx::Tx_Result::OK;
};

class Vga : public ::testing::Test {
protected:
    // The parameters go in when the component is built, so tests that need others derive a fixture
    // with its own constructor arguments.
    explicit Vga(const loom::Params& params = {})
        : dut(nms::new_TQB2_VGA_ComponentFactory(), "top:vga", params, zrk_test::FakeScheduler::context()) {
        periph_rig::installRigAdapterMaker();
        dut.port("VGA_memory")->connectTo(&image.port);
        dut.port("LEDS")->connectTo(&leds.port());
        dut.port("DIP_switches")->connectTo(&switches.port());
        dut.configure();
        dut.start();
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    FakeImageMemory image;
    ValueState leds;
    ValueState switches;
    // The port "leds" in lower case is the bus window of the registers; "LEDS" in upper case is
    // the output connected to the probe.
    periph_rig::ScriptedMaster registers{"top:cpu", dut.port("leds")};
    periph_rig::ScriptedMaster screen{"top:cpu_image", dut.port("qfxbus")};
};

class VgaWithSccId : public Vga {
protected:
    VgaWithSccId() : Vga({{"SCC_ID.AN", "0x123"}, {"SCC_ID.Variant", "2"}, {"SCC_ID.Revision", "3"}}) {}
};

// 5000 needs 13 bits, one more than the field in SCC_ID has.
class VgaWithLargeAn : public Vga {
protected:
    VgaWithLargeAn() : Vga({{"SCC_ID.AN", "5000"}}) {}
};

// LED and switch reads return what the connected models answer, not a stored copy, and reading
// must not drive the LEDs. The 8-byte read at 0xFF8 does not run on into SCC_ID: its upper half is
// zero, not 0x5C040001.
TEST_F(Vga, RegisterWindowDecodes) {
    leds.answer(0x2A);
    switches.answer(0x81);
    registers.readChecked("LED register", {LED}, 0x2A);
    registers.readChecked("switches", {DIP_SWITCHES}, 0x81);
    registers.readChecked("constant", {CONSTANT}, 0x03200708);
    registers.readChecked("SCC_ID with defaults", {SCC_ID}, 0x5C040001);
    registers.readChecked("byte at 0xFFF", {0xFFF, 1}, 0x5C);
    registers.readChecked("8-byte read at 0xFF8 ends with zeros past the word", {0xFF8, 8}, 0x03200708);
    for (uint64_t offset : {0x000, 0x008, 0x010}) registers.readChecked("unmapped", {offset}, 0);
    EXPECT_TRUE(leds.changes.empty());
}

TEST_F(Vga, OnlyAWriteAtExactly0x004ReachesTheLeds) {
    // This half-word lies inside the LED register's word but does not start at 0x004, so it is
    // ignored rather than merged.
    registers.writeChecked("halfword at 0x006", {0x006, 2}, 0xFFFF);
    registers.writeChecked("switch register", {DIP_SWITCHES}, 0xFF);
    registers.writeChecked("SCC_ID", {SCC_ID}, 0);
    EXPECT_TRUE(leds.changes.empty());
    registers.writeChecked("LED register", {LED}, 0x1F);
    registers.writeChecked("byte at 0x004", {LED, 1}, 0x3);
    ASSERT_EQ(leds.changes.size(), 2u);
    EXPECT_EQ(leds.changes[0].second, 0x1Fu);
    EXPECT_EQ(leds.changes[1].second, 0x3u) << "the written byte alone";
    registers.readChecked("SCC_ID unchanged", {SCC_ID}, 0x5C040001);
}

TEST_F(VgaWithSccId, SccIdCombinesTheParameters) {
    // AN 0x123 shifted left by 4 gives 0x1230, Variant 2 shifted by 20 gives 0x200000 and Revision
    // 3 takes the low digit; added to the fixed 0x5C040000 they make 0x5C241233.
    registers.readChecked("SCC_ID", {SCC_ID}, 0x5C241233);
}

TEST_F(VgaWithLargeAn, AnIsClampedTo4095) {
    // Clamping gives 0xFFF in the AN digits; cutting 5000 (0x1388) to 12 bits would have left
    // 0x388.
    registers.readChecked("SCC_ID", {SCC_ID}, 0x5C04FFF1);
    EXPECT_EQ(dut.debugView().readParameter("SCC_ID.AN"), 4095);
}

TEST_F(Vga, DebuggerBusAccessesRunTheRegisterRoutines) {
    registers.readChecked("debugger read of SCC_ID", {SCC_ID, 4, 1, periph_rig::DEBUG}, 0x5C040001);
    // A debug access is not a silent one here: the write drives the LEDs as a normal write would.
    registers.writeChecked("debugger write of the LEDs", {LED, 4, 1, periph_rig::DEBUG}, 0x55);
    ASSERT_EQ(leds.changes.size(), 1u);
    EXPECT_EQ(leds.changes[0].second, 0x55u);
}

TEST_F(Vga, ImageWindowAccessesReachTheDisplayUnchanged) {
    image.readValue = 0xA1B2C3D4;
    screen.writeChecked("pixel", {0x12344, 4}, 0xFF00FF);
    screen.readChecked("pixel back", {0x12340, 4}, 0xA1B2C3D4);
    // The debug kind must survive the forwarding, so this arrives as `debugWrite`, with its width
    // of 2 kept.
    screen.writeChecked("debugger pixel", {0x8, 2, 1, periph_rig::DEBUG}, 0x1234);
    using Call = FakeImageMemory::Call;
    EXPECT_EQ(image.calls,
              (std::vector<Call>{
                  {"write", 0x12344, 4, 0xFF00FF}, {"read", 0x12340, 4, 0}, {"debugWrite", 0x8, 2, 0x1234}}));
    // Set only after the log is compared, because the refused read adds a call of its own. The
    // display's status has to come back to the master as it is.
    image.result = qfx::Tx_Result::ABORT;
    screen.readChecked("refused by the display", {0x0, 4}, 0, qfx::Tx_Result::ABORT);
}

TEST_F(Vga, DebugViewHasNoRegistersOfItsOwnAndTheThreeParameters) {
    periph_rig::DebugView debugger = dut.debugView();
    // The registers of the bus window are not offered to a debugger as named registers; it reaches
    // them by debug accesses on the bus.
    EXPECT_TRUE(debugger.registersIn("Default").empty());
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));
    EXPECT_EQ(debugger.parameterNames(),
              (std::vector<std::string>{"SCC_ID.AN", "SCC_ID.Variant", "SCC_ID.Revision"}));
}

}  // namespace
