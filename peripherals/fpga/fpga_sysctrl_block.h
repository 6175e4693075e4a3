// The FPGA system control's register block: LED and button registers, a
// tick count with its slow count, a prescaled up-counter read from the input
// clock's tick count, and the LCD lines' register. The component supplies
// what lies outside the block through FpgaSysCtrlPeers.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/protocol/signature_types.h"
#include "peripherals/fpga/fpga_sysctrl_registers.h"

namespace loom::periph {

class FpgaSysCtrlPeers {
public:
    // Tick count of the input clock.
    virtual uint64_t clockTicks() = 0;
    // The button port's answer to "getValue", or none when nothing answers.
    virtual std::optional<uint32_t> buttonValue() = 0;
    virtual void driveLed(uint32_t value) = 0;
    virtual void driveLcd(SignalState lcdReset, SignalState lcdChipSelect) = 0;

protected:
    ~FpgaSysCtrlPeers() = default;
};

class FpgaSysCtrlRegisters {
public:
    // Scaled units of the up-counter per tick of the input clock.
    static constexpr uint64_t SCALED_UNITS_PER_TICK = 25;

    explicit FpgaSysCtrlRegisters(FpgaSysCtrlPeers& peers) : peers_(peers) {}

    // The register at `offset` rounded down to a multiple of 4; 0 where there
    // is none.
    uint32_t read(uint64_t offset);
    // What read answers now, without its effects: the count brought up to
    // the input clock and the button port's answer are shown, not kept, so
    // the next read answers as it would have.
    uint32_t peek(uint64_t offset) const;
    // Only an exact register offset takes the write.
    void write(uint64_t offset, uint32_t value);

    // One periodic tick: CLK100HZ counts, CLK1HZ follows it.
    void tick();
    // The start of the periodic tick and of the up-counter's count.
    void start();
    // Every register 0; the up-counter's record of time stays.
    void reset();

    // The button port's own behaviours.
    uint32_t button() const { return button_; }
    void setButton(uint32_t value) { button_ = value; }

private:
    // The up-counter's state brought up to the input clock's tick count.
    struct UpCount {
        uint32_t counter;
        uint32_t pscntr;
        uint64_t lastTicks;
        uint64_t lastScaled;
    };

    // The register as kept, without asking the clock or the button port.
    uint32_t kept(uint64_t offset) const;
    // The button port's answer, else the value kept.
    uint32_t buttonNow() const;
    // What bringUpToDate would store, leaving the block as it is.
    UpCount countNow() const;
    // Brings COUNTER and PSCNTR up to the input clock's tick count; within
    // one tick, successive calls advance by one scaled unit each, at most
    // SCALED_UNITS_PER_TICK - 1 times.
    void bringUpToDate();

    FpgaSysCtrlPeers& peers_;
    uint32_t led_ = 0;
    uint32_t button_ = 0;
    uint32_t clk1hz_ = 0;
    uint32_t clk100hz_ = 0;
    uint32_t counter_ = 0;
    uint32_t prescale_ = 0;
    uint32_t pscntr_ = 0;
    uint32_t misc_ = 0;
    uint64_t lastTicks_ = 0;
    uint64_t lastScaled_ = 0;
};

}  // namespace loom::periph
