// The touch-screen controller from its factory, driven through its bus port
// as a guest driver moves the two serial lines, with a fake of the window's
// touch samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostio/display/display_port_only.h"
#include "hostio/display/tqb2_touchscreen.h"
#include "tests/hostio/display/display_rig.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace {

using display_test::TouchGuest;
using display_test::TouchWindow;
namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using Bytes = std::vector<uint8_t>;
using Reads = std::vector<std::string>;

constexpr uint32_t kClock = TouchGuest::kClock;
constexpr uint32_t kData = TouchGuest::kData;

// A controller fresh from its factory, configured and started, its samples
// from the window fake: pen down at X 0x123, Y 0x45 unless a test moves it.
class TouchRig {
public:
    // The samples get their values before configure() and start(), so that the controller never
    // runs with an unset window.
    TouchRig() {
        periph_rig::installRigAdapterMaker();
        dut.port("TouchX")->connectTo(&window.x.port);
        dut.port("TouchY")->connectTo(&window.y.port);
        dut.port("TouchPenDown")->connectTo(&window.pen.port);
        window.x.value = 0x123;
        window.y.value = 0x45;
        window.pen.value = 1;
        dut.configure();
        dut.start();
    }

    periph_rig::ComponentUnderTest dut{nms::makeTQB2TouchScreenFactory(),
                                       "top:touchscreen_interface",
                                       {},
                                       zrk_test::FakeScheduler::context()};
    TouchWindow window;
    // Takes the controller's bus port, and `guest` in turn takes this master, so the order dut,
    // bus, guest has to stay.
    periph_rig::ScriptedMaster bus{"top:cpu", dut.port("qfxbus")};
    TouchGuest guest{bus};
};

// For tests that need a single controller. The scheduler comes before the rig so that it outlives
// it, and `guest` is a reference into the rig, so it comes last.
class TouchScreen : public ::testing::Test {
protected:
    zrk_test::FakeScheduler scheduler;
    TouchRig rig;
    TouchGuest& guest = rig.guest;
};

// Samples leave high byte first: X 0x123 reads as 0x01, 0x23. Bits 1 to 3 of register 0x40 choose
// the format, so 0x94 gives 2 and 0x9A gives 5; it is 0 on a fresh controller. Format 0 packs X
// and Y as 12 bits each and then the pressure: 0x123, 0x045 and 100 become 0x12, 0x30, 0x45, 0x64.
// With the pen down, register 0x40 reads back with bit 7 added, 0x12 as 0x92.
TEST(TouchScreenRegisters, ReadsAnswerFromTheSamplesOfTheMoment) {
    zrk_test::FakeScheduler scheduler;
    const struct {
        const char* name;
        uint8_t format;  // written to register 0x40 first, unless 0
        uint8_t index;
        Bytes bytes;
        Reads reads;
    } cases[] = {
        {"identification", 0, 0x00, {0x08, 0x11}, {}},
        {"revision", 0, 0x02, {0x03}, {}},
        {"constant one", 0, 0x4B, {0x01}, {}},
        {"no register", 0, 0x99, {0x00}, {}},
        {"X", 0, 0x4D, {0x01, 0x23}, {"X"}},
        {"Y", 0, 0x4F, {0x00, 0x45}, {"Y"}},
        {"pressure while the pen is down", 0, 0x51, {100}, {"P"}},
        {"0x40 with the pen down", 0x12, 0x40, {0x92}, {"P"}},
        {"format 0: X, Y and pressure", 0, 0xD7, {0x12, 0x30, 0x45, 0x64}, {"X", "Y", "P"}},
        {"format 1: X and Y in half-words", 0x92, 0x52, {0x01, 0x23, 0x00, 0x45}, {"X", "Y"}},
        {"format 2: X", 0x94, 0x57, {0x01, 0x23}, {"X"}},
        {"format 3: Y", 0x96, 0xD7, {0x00, 0x45}, {"Y"}},
        {"format 4: pressure", 0x98, 0x52, {100}, {"P"}},
        {"format 5: nothing", 0x9A, 0x57, {0x00}, {}},
    };
    for (const auto& c : cases) {
        // The list of window reads and the chosen format both persist in a rig, so each case
        // starts with a new one.
        TouchRig rig;
        if (c.format) rig.guest.writeRegister(0x40, c.format);
        EXPECT_EQ(rig.guest.readRegister(c.index, static_cast<int>(c.bytes.size())), c.bytes) << c.name;
        // Also shows that a sample is fetched once for a whole answer: both bytes of X come from a
        // single "X" read, so they cannot belong to two different pen positions.
        EXPECT_EQ(rig.window.reads, c.reads) << c.name;
        // One acknowledge, read as 2, is expected for each byte of the answer; the parentheses
        // make a vector of that many twos.
        EXPECT_EQ(rig.guest.acknowledges, std::vector<uint32_t>(c.bytes.size(), 2)) << c.name;
    }
}

// Register 0 answers 0x08 and then 0x11. Reading eight more bits without clocking a byte in
// between gives 0x08 again; only after the sendByte() does the second byte come.
TEST_F(TouchScreen, BitsLeaveMostSignificantFirstAndWrapAfterEight) {
    guest.sendByte(0x82, false);
    guest.sendByte(0x00, false);
    guest.stop();
    guest.sendByte(0x83, false);
    EXPECT_EQ(guest.readBits(), 0x08) << "no acknowledge after a ninth clock with the data line low";
    EXPECT_EQ(guest.readBits(), 0x08);
    guest.sendByte(0x00, false);
    EXPECT_EQ(guest.readBits(), 0x11);
}

TEST_F(TouchScreen, OnlyTheSetWordReadsBitsAndTheClearWordReadsBack) {
    guest.sendByte(0x82);
    guest.sendByte(0x00);
    guest.stop();
    guest.sendByte(0x83);
    // A read that misses the set word must not use up the acknowledge, so the next two checks find
    // it and the whole first byte untouched.
    EXPECT_EQ(guest.read({0x1, 1}), 0u) << "a byte at offset 1";
    EXPECT_EQ(guest.readSet(), 2u) << "the acknowledge is still pending";
    EXPECT_EQ(guest.readBits(), 0x08) << "the bit position did not move";

    guest.clear(0x12345678);
    // Only an access starting exactly at offset 4 sees the clear word, from its low byte up: one
    // byte gives 0x78, two give 0x5678, and eight give the word with zeros above. Offsets 3, 5 and
    // 8 read 0.
    const struct {
        periph_rig::Access access;
        uint64_t value;
    } reads[] = {
        {{0x4, 1}, 0x78},       {{0x4, 2}, 0x5678},
        {{0x4, 4}, 0x12345678}, {{0x4, 8}, 0x12345678},
        {{0x3, 2}, 0},          {{0x5, 1}, 0},
        {{0x8, 4}, 0},          {{0x4, 4, 1, periph_rig::DEBUG}, 0x12345678},
    };
    for (const auto& r : reads)
        EXPECT_EQ(guest.read(r.access), r.value) << std::hex << r.access.address << " size " << r.access.size;
    // The narrow write replaces the whole word: it reads back as 0x0C, not as 0x1234560C.
    rig.bus.writeChecked("a byte written takes that byte alone", {0x4, 1}, 0x0C);
    EXPECT_EQ(guest.read({0x4}), 0x0Cu);
}

TEST_F(TouchScreen, StatusBitsStickUntilWrittenWithOnes) {
    EXPECT_EQ(guest.readRegister(0x0B, 1), Bytes{0x03});
    // The pen is up before the ones are written, so that the final read of 0 is not disturbed by a
    // pen still touching.
    rig.window.pen.value = 0;
    EXPECT_EQ(guest.readRegister(0x0B, 1), Bytes{0x03}) << "pen lifted";
    guest.writeRegister(0x0B, 0x03);
    EXPECT_EQ(guest.readRegister(0x0B, 1), Bytes{0x00});
    EXPECT_EQ(guest.readRegister(0x51, 1), Bytes{0}) << "no pressure with the pen up";
}

// The index 0x40 is sent as bits 0 and 1, then six zeros, then a ninth clock with the data line
// high. Had the falling data line restarted the byte, the index would come out wrong and 0x2C
// would miss register 0x40. The expected 0xAC is 0x2C with the pen's bit 7.
TEST_F(TouchScreen, AStartConditionOnlyMovesTheDataLine) {
    guest.sendByte(0x82);
    // Register index 0x40, interrupted after its second bit by the data line
    // falling while the clock is high.
    for (bool bit : {false, true}) guest.clockBit(bit);
    guest.clear(kData);
    EXPECT_EQ(guest.read({0x4}), kData);
    for (int i = 0; i < 6; ++i) guest.clockBit(false);
    guest.clockBit(true);
    guest.sendByte(0x2C);
    guest.stop();
    EXPECT_EQ(guest.readRegister(0x40, 1), Bytes{0xAC})
        << "0x2C written to register 0x40, shown with the pen";
}

// Reset falls between the index and the data byte, so 0x34 reaches register 0x09 only if the
// transfer survives it.
TEST_F(TouchScreen, ResetAndInitEachKeepWhatTheOtherClears) {
    guest.sendByte(0x82);
    guest.sendByte(0x09);
    ASSERT_EQ(guest.read({0x4}), kClock) << "the clear word of the last clock";
    rig.dut.drive().reset(0);
    EXPECT_EQ(guest.read({0x4}), 0u) << "reset clears the clear word";
    guest.sendByte(0x34);
    guest.stop();
    EXPECT_EQ(guest.readRegister(0x09, 1), Bytes{0x34}) << "the transfer went on through reset";

    guest.sendByte(0x82);
    // Register 0x09 holds 0x34 here. Reading 0x00 at the end therefore shows two things: the old
    // value is gone, and 0x56, sent without a new address byte, was not stored.
    rig.dut.drive().init();
    EXPECT_EQ(guest.read({0x4}), kClock) << "init keeps the clear word";
    guest.sendByte(0x09);
    guest.sendByte(0x56);
    guest.stop();
    EXPECT_EQ(guest.readRegister(0x09, 1), Bytes{0x00}) << "init dropped the transfer and the register";
}

// A debugger's plain register access acts like the guest's own: its read of CTRL_STATUS consumes
// the acknowledge, so the guest goes straight on to the data bits.
TEST_F(TouchScreen, DebugRegistersRunTheOffsetRoutines) {
    periph_rig::DebugView debugger = rig.dut.debugView();
    EXPECT_EQ(debugger.registersIn("Default"),
              (std::vector<std::string>{"CTRL_STATUS: Control status", "CTRL_CLEAR: Control clear"}));
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));
    debugger.writeRegister("CTRL_CLEAR", 0x300);
    EXPECT_EQ(guest.read({0x4}), 0x300u);
    EXPECT_EQ(debugger.readRegister("CTRL_CLEAR"), 0x300u);

    guest.sendByte(0x82);
    guest.sendByte(0x00);
    guest.stop();
    guest.sendByte(0x83);
    EXPECT_EQ(debugger.readRegister("CTRL_STATUS"), 2u) << "the debugger takes the acknowledge";
    EXPECT_EQ(guest.readBits(), 0x08);
}

// Peeks and guest reads alternate: each peek shows the bit the guest would get next, 2 for the
// acknowledge and then 0, and the guest still receives all eight bits.
TEST_F(TouchScreen, ADebuggersReadWithoutSideEffectsMovesNoBit) {
    periph_rig::DebugView debugger = rig.dut.debugView();
    guest.sendByte(0x82);
    guest.sendByte(0x00);
    guest.stop();
    guest.sendByte(0x83);
    EXPECT_EQ(debugger.peekRegister("CTRL_STATUS"), 2u) << "the acknowledge";
    EXPECT_EQ(guest.readSet(), 2u) << "still pending for the guest";
    EXPECT_EQ(debugger.peekRegister("CTRL_STATUS"), 0u) << "the first bit of 0x08";
    EXPECT_EQ(guest.readBits(), 0x08) << "the guest reads the whole byte";
}

// Port 0 of the wrapper is the bus and port 2 the X sample; the other sample ports stay
// unconnected, so only X is read. 0x2BC arrives as 0x02, 0xBC.
TEST(TouchScreenPortOnly, TheWrappersPortsReachTheController) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = nms::makeTQB2TouchScreenFactory();
    {
        // As the wrapper lives in the inner scope, it is gone before the factory is released.
        nms::MT::Component__TQB2_TouchScreen wrapper(factory, loom::WrapperOptions{1, {}}, "touch",
                                                     "top:touch", zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        TouchWindow window;
        window.x.value = 0x2BC;
        wrapper.port(2)->connectTo(&window.x.port);
        periph_rig::ScriptedMaster bus("top:cpu", wrapper.port(0));
        TouchGuest guest(bus);
        EXPECT_EQ(guest.readRegister(0x4C, 2), (Bytes{0x02, 0xBC}));
    }
    factory->release();
}

}  // namespace
