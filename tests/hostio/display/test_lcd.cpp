// The LCD controller from its factory, fed serial frames on "rxData" and
// chip select and reset on their ports as the board's serial port and FPGA
// control drive them, its pixels recorded by a fake of the window's "LCD".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "hostio/display/display_port_only.h"
#include "hostio/display/tqb2_lcd.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// One input of a scenario: a frame, a line change, a DMA request or "init".
struct LcdStep {
    // A step written as {LcdStep::kSelect} leaves `frame` at 0; run() reads that field for kFrame
    // alone.
    enum Kind { kFrame, kSelect, kDeselect, kResetAsserted, kResetReleased, kDmaRequest, kInit } kind;
    uint32_t frame = 0;
};

LcdStep frame(uint32_t value) {
    return {LcdStep::kFrame, value};
}

// The index under which data bytes become pixels. The window registers are written under other
// indexes, so a scenario selects this one again after its last writeRegister().
constexpr uint32_t kPixelData = 0x22;

// Packs a pixel as the controller drives it on "LCD": the column from bit 32 up, the row in bits
// 16 to 31, the colour below. The parameters are 64 bits wide so that shifting x loses nothing; y
// and colour must each fit 16 bits or they run into the field above. pixel(1, 0, 0x5634) is
// 0x100005634.
uint64_t pixel(uint64_t x, uint64_t y, uint64_t colour) {
    return x << 32 | y << 16 | colour;
}

// The index transfer that selects `index`, ended by chip select.
std::vector<LcdStep> selectIndex(uint32_t index) {
    // The start byte 0x70 opens an index transfer, where sendData() opens a data transfer with
    // 0x72. Releasing chip select closes it, so that the next frame is looked at as a start byte
    // again.
    return {{LcdStep::kSelect}, frame(0x70), frame(0x00), frame(index), {LcdStep::kDeselect}};
}

// A data transfer of `bytes`, ended by chip select.
std::vector<LcdStep> sendData(std::vector<uint32_t> bytes) {
    std::vector<LcdStep> steps{{LcdStep::kSelect}, frame(0x72)};
    for (uint32_t b : bytes) steps.push_back(frame(b));
    steps.push_back({LcdStep::kDeselect});
    return steps;
}

// Writes one window register: its index, then one data byte.
std::vector<LcdStep> writeRegister(uint32_t index, uint32_t value) {
    std::vector<LcdStep> steps = selectIndex(index);
    // The braces make a vector holding the one byte `value`, not a vector of `value` zeros.
    for (const LcdStep& s : sendData({value})) steps.push_back(s);
    return steps;
}

// Copies the parts one after the other, as an initializer_list gives only const access to its
// elements. An empty part adds nothing.
std::vector<LcdStep> join(std::initializer_list<std::vector<LcdStep>> parts) {
    std::vector<LcdStep> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// A controller fresh from its factory, configured and started, with its
// peers; every rig has its own (the latch is never cleared).
class LcdRig {
public:
    // The members are already built when this body runs, so the input drivers have taken their
    // ports. The outputs and the DMA port are connected here, ahead of configure() and start().
    LcdRig() {
        periph_rig::installRigAdapterMaker();
        dut.port("LCD")->connectTo(&window.port());
        dut.port("txData")->connectTo(&serialReceive.port());
        dma.connectTo(dut.port("lcd_dma"));
        dut.configure();
        dut.start();
    }

    // Plays the steps in order. Nothing is put back afterwards, so a second call would go on from
    // the state the first one left.
    void run(const std::vector<LcdStep>& steps) {
        for (const LcdStep& step : steps) {
            switch (step.kind) {
                case LcdStep::kFrame:
                    rxData.drive(step.frame);
                    break;
                case LcdStep::kSelect:
                    chipSelect.drive(loom::SignalState::Asserted);
                    break;
                case LcdStep::kDeselect:
                    chipSelect.drive(loom::SignalState::Released);
                    break;
                case LcdStep::kResetAsserted:
                    reset.drive(loom::SignalState::Asserted);
                    break;
                case LcdStep::kResetReleased:
                    reset.drive(loom::SignalState::Released);
                    break;
                case LcdStep::kDmaRequest:
                    dma.connector.request(1);
                    break;
                case LcdStep::kInit:
                    dut.drive().init();
                    break;
            }
        }
    }

    // Keeps the packed value of each recorded change in the order driven, so that one comparison
    // checks number, order, place and colour.
    std::vector<uint64_t> pixels() const {
        std::vector<uint64_t> sent;
        for (const auto& change : window.changes) sent.push_back(change.second);
        return sent;
    }

    // Must stay ahead of the input drivers, whose initializers take ports from it. Members are
    // destroyed in reverse order, so the peers go before the controller does.
    periph_rig::ComponentUnderTest dut{
        nms::makeTQB2LCDFactory(), "top:tqb2_lcd", {}, zrk_test::FakeScheduler::context()};
    periph_rig::ValueProbe<nms::ValueState_64_45, unsigned long> window;
    periph_rig::ValueProbe<nms::Value_45, unsigned int> serialReceive;
    periph_rig::InputDriver<nms::Value_45> rxData{dut.port("rxData")};
    periph_rig::InputDriver<nms::Signal_45> chipSelect{dut.port("LCD_CS")};
    periph_rig::InputDriver<nms::Signal_45> reset{dut.port("LCD_RESET")};
    nms::BD417_DMAC_DmaPortProtocol_45 dma;
};

// A pixel's colour is the newest byte shifted up by 8, with the latched byte below it. The first
// data byte of a transfer completes a pixel alone with whatever the latch holds, 0 on a fresh rig;
// later bytes go in pairs, low byte first. So 0x12 gives 0x1200, then 0x34 waits in the latch and
// 0x56 gives 0x5634. The window's width is end column minus start column plus one: with the
// default end of 319, a start of 0x140 (320) leaves 0.
TEST(Lcd, FramesBecomePixels) {
    zrk_test::FakeScheduler scheduler;
    const struct {
        const char* name;
        std::vector<LcdStep> steps;
        std::vector<uint64_t> pixels;
    } cases[] = {
        {"first pixel at once with the latch, the next from two bytes; a lone byte stays in the latch",
         join({selectIndex(kPixelData), sendData({0x12, 0x34, 0x56, 0x78})}),
         {pixel(0, 0, 0x1200), pixel(1, 0, 0x5634)}},
        {"the last byte of an index transfer selects",
         join({{{LcdStep::kSelect},
                frame(0x70),
                frame(0x00),
                frame(0x05),
                frame(kPixelData),
                {LcdStep::kDeselect}},
               sendData({0x01})}),
         {pixel(0, 0, 0x0100)}},
        {"a byte without bits 4 to 6 is no start byte",
         join({selectIndex(kPixelData),
               {{LcdStep::kSelect}, frame(0x02), frame(0x72), frame(0xAB), {LcdStep::kDeselect}}}),
         {pixel(0, 0, 0xAB00)}},
        {"the window's start at 0x140 leaves a width of 0: the run stays on the first row",
         join({writeRegister(2, 0x01), writeRegister(3, 0x40), writeRegister(7, 0x05),
               selectIndex(kPixelData), sendData({0x01, 0x02, 0x03, 0x04, 0x05})}),
         {pixel(0x140, 5, 0x0100), pixel(0x141, 5, 0x0302), pixel(0x142, 5, 0x0504)}},
        {"a two-column window wraps without a row limit",
         join({writeRegister(4, 0x00), writeRegister(5, 0x01), writeRegister(8, 0x00), writeRegister(9, 0x00),
               selectIndex(kPixelData), sendData({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})}),
         {pixel(0, 0, 0), pixel(1, 0, 0), pixel(0, 1, 0), pixel(1, 1, 0)}},
        {"chip select released mid-pixel starts pixel 0 again, with the latch kept",
         join({selectIndex(kPixelData), sendData({0x11, 0x22}), sendData({0x33})}),
         {pixel(0, 0, 0x1100), pixel(0, 0, 0x3322)}},
        {"reset ends the transfer but keeps the window; init restores it",
         join({writeRegister(3, 0x07),
               selectIndex(kPixelData),
               {{LcdStep::kSelect},
                frame(0x72),
                frame(0x01),
                {LcdStep::kResetAsserted},
                frame(0x02),
                {LcdStep::kResetReleased}},
               sendData({0x03}),
               {{LcdStep::kInit}},
               selectIndex(kPixelData),
               sendData({0x04})}),
         {pixel(7, 0, 0x0100), pixel(7, 0, 0x0400), pixel(0, 0, 0x0800)}},
        {"registers without a meaning and DMA requests change nothing",
         join({writeRegister(1, 0x55),
               writeRegister(0x23, 0x01),
               {{LcdStep::kDmaRequest}},
               selectIndex(kPixelData),
               sendData({0x09})}),
         {pixel(0, 0, 0x0900)}},
    };
    for (const auto& c : cases) {
        // A shared rig would carry the latch over: the first case leaves 0x78 in it, and the next
        // would then see 0x0178 in place of 0x0100.
        LcdRig rig;
        rig.run(c.steps);
        EXPECT_EQ(rig.pixels(), c.pixels) << c.name;
        // The controller pushes its pixels without asking the window for a value, and it sends
        // nothing back on "txData".
        EXPECT_EQ(rig.window.getValueCalls, 0u) << c.name;
        EXPECT_TRUE(rig.serialReceive.changes.empty()) << c.name;
    }
}

TEST(Lcd, PixelsFillTheDefaultWindowRowByRow) {
    zrk_test::FakeScheduler scheduler;
    LcdRig rig;
    // One byte for the first pixel and two for each of the next 320 make 641 bytes and 321 pixels,
    // one more than a row holds. The last byte is the high half of pixel 320, hence 0xF800 over a
    // latched 0.
    std::vector<uint32_t> bytes(1 + 2 * 320, 0);
    bytes.back() = 0xF8;
    rig.run(join({selectIndex(kPixelData), sendData(bytes)}));
    const auto& sent = rig.window.changes;
    // An assertion that ends the test, since the lines below index up to element 320.
    ASSERT_EQ(sent.size(), 321u);
    EXPECT_EQ(sent[319].second, pixel(319, 0, 0));
    EXPECT_EQ(sent[320].second, pixel(0, 1, 0xF800)) << "pixel 320 opens row 1";
}

// The wrapper's ports go by number: 1 takes the serial frames, 2 is chip select and 5 the pixel
// output. Chip select is never asserted here, and the frames are still taken; its release alone
// separates the index transfer from the data.
TEST(LcdPortOnly, TheWrappersPortsReachTheController) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = nms::makeTQB2LCDFactory();
    {
        // The inner scope destroys the peers and then the wrapper before the factory is released.
        nms::MT::Component__TQB2_LCD wrapper(factory, loom::WrapperOptions{1, {}}, "lcd", "top:lcd",
                                             zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::ValueProbe<nms::ValueState_64_45, unsigned long> window;
        wrapper.port(5)->connectTo(&window.port());
        periph_rig::InputDriver<nms::Value_45> rxData(wrapper.port(1));
        periph_rig::InputDriver<nms::Signal_45> chipSelect(wrapper.port(2));
        // The u suffixes are needed: a range-for over a braced list must deduce one type, and
        // kPixelData is unsigned.
        for (uint32_t b : {0x70u, 0x00u, kPixelData}) rxData.drive(b);
        chipSelect.drive(loom::SignalState::Released);
        for (uint32_t b : {0x72u, 0x3Cu}) rxData.drive(b);
        ASSERT_EQ(window.changes.size(), 1u);
        EXPECT_EQ(window.changes[0].second, pixel(0, 0, 0x3C00));
    }
    factory->release();
}

}  // namespace
