// The FPGA system control's register block on its own, with the input
// clock's tick count and the ports played by the test.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "peripherals/fpga/fpga_sysctrl_block.h"

namespace {

using loom::SignalState;
namespace reg = loom::periph::fpga_reg;

// Sets the clock's ticks by hand and reads registers to see what the block made of them, while the
// peers record what reaches the LED and LCD lines. COUNTER and PSCNTR are brought up to date when
// an up-counter register is accessed, at 25 scaled units for a clock tick, and within one tick
// each access adds a unit. CLK100HZ instead counts calls of tick(), from which CLK1HZ follows.
// Tests that look at counting call start() first.
struct FakePeers : loom::periph::FpgaSysCtrlPeers {
    uint64_t clockTicks() override { return ticks; }
    std::optional<uint32_t> buttonValue() override { return button; }
    void driveLed(uint32_t value) override { leds.push_back(value); }
    void driveLcd(SignalState reset, SignalState chipSelect) override { lcd.emplace_back(reset, chipSelect); }

    uint64_t ticks = 0;
    std::optional<uint32_t> button;
    std::vector<uint32_t> leds;
    std::vector<std::pair<SignalState, SignalState>> lcd;
};

struct Registers : ::testing::Test {
    FakePeers peers;
    loom::periph::FpgaSysCtrlRegisters regs{peers};
};

TEST_F(Registers, MiscDrivesTheLcdLinesAndReadsBackWhole) {
    regs.write(reg::MISC, 0x9);
    regs.write(reg::MISC, 0x0);
    // Bit 3 set releases LCD_RESET and bit 0 set asserts LCD_CS; this value has bit 3 without bit
    // 0, which tells the two apart.
    regs.write(reg::MISC, 0xFFFFFFFE);
    using Lines = std::pair<SignalState, SignalState>;  // LCD_RESET, LCD_CS
    EXPECT_EQ(peers.lcd, (std::vector<Lines>{{SignalState::Released, SignalState::Asserted},
                                             {SignalState::Asserted, SignalState::Released},
                                             {SignalState::Released, SignalState::Released}}));
    EXPECT_EQ(regs.read(reg::MISC), 0xFFFFFFFEu);
}

TEST_F(Registers, WritesTakeExactOffsetsOnlyAndHolesReadZero) {
    regs.write(reg::LED, 0x5A);
    regs.write(0x01, 0xFF);
    regs.write(reg::MISC + 2, 0xFF);
    EXPECT_EQ(peers.leds, std::vector<uint32_t>{0x5A});
    EXPECT_EQ(regs.read(reg::LED), 0x5Au);
    // A read inside the word gives the whole register, unshifted, while a write needs the exact
    // offset.
    EXPECT_EQ(regs.read(reg::LED + 3), 0x5Au);
    EXPECT_TRUE(peers.lcd.empty());
    for (uint64_t hole : {0x04, 0x0C, 0x24, 0x28, 0x48, 0x50, 0xFFC}) {
        regs.write(hole, 0xFFFFFFFF);
        EXPECT_EQ(regs.read(hole), 0u) << hole;
    }
}

TEST_F(Registers, ButtonAsksItsPortOnEveryRead) {
    regs.write(reg::BUTTON, 3);
    EXPECT_EQ(regs.read(reg::BUTTON), 3u) << "nothing answers: the stored value";
    peers.button = 1;
    EXPECT_EQ(regs.read(reg::BUTTON), 1u);
    EXPECT_EQ(regs.button(), 1u);
    regs.setButton(7);
    EXPECT_EQ(regs.read(reg::BUTTON), 1u);
}

TEST_F(Registers, SlowCountFollowsEveryHundredthTick) {
    regs.start();
    for (int i = 0; i < 99; ++i) regs.tick();
    EXPECT_EQ(regs.read(reg::CLK100HZ), 99u);
    EXPECT_EQ(regs.read(reg::CLK1HZ), 0u);
    regs.write(reg::CLK1HZ, 42);
    EXPECT_EQ(regs.read(reg::CLK1HZ), 42u);
    // The 100th tick recomputes CLK1HZ as 100 / 100 = 1, so the 42 written above is lost.
    regs.tick();
    EXPECT_EQ(regs.read(reg::CLK1HZ), 1u);
    regs.write(reg::CLK100HZ, 0xFFFFFFFF);
    regs.tick();
    EXPECT_EQ(regs.read(reg::CLK100HZ), 0u) << "wraps";
    EXPECT_EQ(regs.read(reg::CLK1HZ), 0u);
}

TEST_F(Registers, UpCounterStartsWithPrescaleTwo) {
    regs.start();
    // Tick 0: each access adds one scaled unit to PSCNTR 2.
    EXPECT_EQ(regs.read(reg::PRESCALE), 2u);
    // Reading PRESCALE was an access too: PSCNTR went from 2 to 3, which is PRESCALE + 1, so it
    // returned to 0 and COUNTER became 1. This read makes PSCNTR 1 and the next one 2.
    EXPECT_EQ(regs.read(reg::COUNTER), 1u);
    EXPECT_EQ(regs.read(reg::PSCNTR), 2u);
    // Tick 4 is unit 100: 2 + 97 units more.
    peers.ticks = 4;
    EXPECT_EQ(regs.read(reg::COUNTER), 1u + 99 / 3);
    EXPECT_EQ(regs.read(reg::PSCNTR), 99 % 3 + 1u);
}

TEST_F(Registers, WithinOneTickReadsAdvanceAtMost24Times) {
    regs.start();
    regs.write(reg::PRESCALE, 0);
    peers.ticks = 10;
    // Tick 10 begins at unit 250 and tick 11 at 275, so 24 further reads can each add a unit
    // before the count has to wait for the clock.
    const uint32_t first = regs.read(reg::COUNTER);
    for (uint32_t k = 1; k <= 24; ++k) EXPECT_EQ(regs.read(reg::COUNTER), first + k) << k;
    EXPECT_EQ(regs.read(reg::COUNTER), first + 24);
    EXPECT_EQ(regs.read(reg::PSCNTR), 0u);
    peers.ticks = 11;
    EXPECT_EQ(regs.read(reg::COUNTER), first + 25) << "the next tick's first read catches up";
}

TEST_F(Registers, PrescaleWriteLoadsTheGatheredCount) {
    regs.start();
    peers.ticks = 1;
    regs.write(reg::PRESCALE, 9);
    EXPECT_EQ(regs.read(reg::PSCNTR), 0u) << "one more unit reaches PRESCALE + 1";
    const uint32_t counter = regs.read(reg::COUNTER);
    EXPECT_EQ(regs.read(reg::PSCNTR), 2u);
    // The accesses since tick 1 took units 25 to 28 and this write takes 29. Tick 1000 is unit
    // 25000, so 24971 units follow: the first completes 2^32 and 24970 stay in PSCNTR, until its
    // own read adds another.
    regs.write(reg::PRESCALE, 0xFFFFFFFF);
    peers.ticks = 1000;
    EXPECT_EQ(regs.read(reg::COUNTER), counter + 1)
        << "PRESCALE + 1 is 2^32: one increment, then 24970 units";
    EXPECT_EQ(regs.read(reg::PSCNTR), 24971u);
    regs.write(reg::COUNTER, 0xFFFFFFFF);
    regs.write(reg::PRESCALE, 0);
    EXPECT_EQ(regs.read(reg::COUNTER), 0u) << "COUNTER wraps";
}

TEST_F(Registers, ResetClearsRegistersButKeepsTheRecordOfTime) {
    regs.start();
    regs.write(reg::LED, 1);
    regs.write(reg::MISC, 1);
    peers.ticks = 2;
    regs.read(reg::COUNTER);
    peers.ticks = 6;
    regs.reset();
    // These four reads are no accesses to the up-counter; if they were, COUNTER below would exceed
    // the 100 units between tick 2 and tick 6.
    for (uint64_t offset : {reg::LED, reg::CLK1HZ, reg::CLK100HZ, reg::MISC})
        EXPECT_EQ(regs.read(offset), 0u);
    EXPECT_EQ(regs.read(reg::COUNTER), 4 * 25u) << "with PRESCALE 0 every unit since the last access";
    EXPECT_EQ(peers.leds.size(), 1u);
    EXPECT_EQ(peers.lcd.size(), 1u);
}

}  // namespace
