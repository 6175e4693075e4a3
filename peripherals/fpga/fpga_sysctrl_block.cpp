/*
 * Keeps the board's register values and works out a prescaled up-counter on demand: nothing counts
 * between accesses, and countNow derives from the input clock how far COUNTER and PSCNTR have
 * come. read stores that result through bringUpToDate, peek only shows it, and write stores it
 * before changing a register of the counter. The periodic tick advances CLK100HZ and CLK1HZ
 * independently of this count.
 */
#include "peripherals/fpga/fpga_sysctrl_block.h"

namespace loom::periph {

namespace {

constexpr uint32_t TICKS_PER_SLOW_COUNT = 100;
constexpr uint32_t PRESCALE_AT_START = 2;
constexpr uint32_t MISC_LCD_CHIP_SELECT = fpga_fields::kMiscLcdChipSelect.mask();
constexpr uint32_t MISC_LCD_RESET = fpga_fields::kMiscLcdReset.mask();

// Both LCD lines are active low, while their MISC bits have opposite senses: writing 0x8 releases
// both lines, writing 0x1 asserts both.
SignalState lineReleasedWhen(bool released) {
    return released ? SignalState::Released : SignalState::Asserted;
}

}  // namespace

uint32_t FpgaSysCtrlRegisters::read(uint64_t offset) {
    switch (offset & ~uint64_t{3}) {
        case fpga_reg::BUTTON:
            button_ = buttonNow();
            break;
        case fpga_reg::COUNTER:
        // PRESCALE does not change with time, yet reading it steps the count just as reading
        // COUNTER or PSCNTR does.
        case fpga_reg::PRESCALE:
        case fpga_reg::PSCNTR:
            bringUpToDate();
            break;
    }
    return kept(offset);
}

uint32_t FpgaSysCtrlRegisters::peek(uint64_t offset) const {
    switch (offset & ~uint64_t{3}) {
        case fpga_reg::BUTTON:
            return buttonNow();
        case fpga_reg::COUNTER:
            return countNow().counter;
        case fpga_reg::PSCNTR:
            return countNow().pscntr;
        default:
            return kept(offset);
    }
}

uint32_t FpgaSysCtrlRegisters::kept(uint64_t offset) const {
    switch (offset & ~uint64_t{3}) {
        case fpga_reg::LED:
            return led_;
        case fpga_reg::BUTTON:
            return button_;
        case fpga_reg::CLK1HZ:
            return clk1hz_;
        case fpga_reg::CLK100HZ:
            return clk100hz_;
        case fpga_reg::COUNTER:
            return counter_;
        case fpga_reg::PRESCALE:
            return prescale_;
        case fpga_reg::PSCNTR:
            return pscntr_;
        case fpga_reg::MISC:
            return misc_;
        default:
            return 0;
    }
}

void FpgaSysCtrlRegisters::write(uint64_t offset, uint32_t value) {
    switch (offset) {
        case fpga_reg::LED:
            led_ = value;
            peers_.driveLed(value);
            break;
        case fpga_reg::BUTTON:
            button_ = value;
            break;
        case fpga_reg::CLK1HZ:
            clk1hz_ = value;
            break;
        case fpga_reg::CLK100HZ:
            clk100hz_ = value;
            break;
        case fpga_reg::COUNTER:
            bringUpToDate();
            counter_ = value;
            break;
        case fpga_reg::PRESCALE:
            // The units elapsed so far must be divided by the old PRESCALE; were the new one
            // stored first, it would rescale time already past.
            bringUpToDate();
            prescale_ = value;
            pscntr_ = value;
            break;
        case fpga_reg::PSCNTR:
            bringUpToDate();
            pscntr_ = value;
            break;
        case fpga_reg::MISC:
            misc_ = value;
            // LCD_RESET follows bit 3; LCD_CS is asserted while bit 0 is set.
            peers_.driveLcd(lineReleasedWhen((value & MISC_LCD_RESET) != 0),
                            lineReleasedWhen((value & MISC_LCD_CHIP_SELECT) == 0));
            break;
        default:
            break;
    }
}

void FpgaSysCtrlRegisters::tick() {
    ++clk100hz_;
    // Derived afresh, so a value written to CLK1HZ lasts only until here: when CLK100HZ reaches
    // 300, this gives 3.
    clk1hz_ = clk100hz_ / TICKS_PER_SLOW_COUNT;
}

void FpgaSysCtrlRegisters::start() {
    clk1hz_ = 0;
    clk100hz_ = 0;
    counter_ = 0;
    prescale_ = PRESCALE_AT_START;
    pscntr_ = PRESCALE_AT_START;
    // With both records at 0, the next access counts the clock's ticks from zero.
    lastTicks_ = 0;
    lastScaled_ = 0;
}

void FpgaSysCtrlRegisters::reset() {
    led_ = button_ = clk1hz_ = clk100hz_ = counter_ = prescale_ = pscntr_ = misc_ = 0;
}

uint32_t FpgaSysCtrlRegisters::buttonNow() const {
    return peers_.buttonValue().value_or(button_);
}

FpgaSysCtrlRegisters::UpCount FpgaSysCtrlRegisters::countNow() const {
    UpCount now{counter_, pscntr_, lastTicks_, lastScaled_};
    const uint64_t ticks = peers_.clockTicks();
    uint64_t scaled = SCALED_UNITS_PER_TICK * ticks;
    if (ticks > lastTicks_) {
        now.lastTicks = ticks;
        if (scaled <= lastScaled_) return now;
    } else if (lastScaled_ < scaled + (SCALED_UNITS_PER_TICK - 1)) {
        // At tick 4 the units start at 100, and repeated accesses step them up to 124, where they
        // hold because 125 belongs to tick 5. A clock reading below lastTicks_ adds nothing.
        scaled = lastScaled_ + 1;
    } else {
        return now;
    }
    const uint64_t elapsed = uint64_t{pscntr_} + scaled - lastScaled_;
    // The 64-bit sum keeps a PRESCALE of 0xFFFFFFFF from wrapping the divisor to 0. After start,
    // one clock tick gives elapsed 2 + 25 = 27 and divisor 3, so COUNTER gains 9 and PSCNTR
    // becomes 0.
    const uint64_t divisor = uint64_t{prescale_} + 1;
    now.counter += static_cast<uint32_t>(elapsed / divisor);
    now.pscntr = static_cast<uint32_t>(elapsed % divisor);
    now.lastScaled = scaled;
    return now;
}

void FpgaSysCtrlRegisters::bringUpToDate() {
    const UpCount now = countNow();
    counter_ = now.counter;
    pscntr_ = now.pscntr;
    lastTicks_ = now.lastTicks;
    lastScaled_ = now.lastScaled;
}

}  // namespace loom::periph
