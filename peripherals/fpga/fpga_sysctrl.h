// The board's FPGA system control: the register block of
// fpga_sysctrl_block.h behind a bus slave, its input clock, the LED,
// button and LCD ports, and a 100 Hz tick from a counter module clocked at
// the input clock x 100 / 1000000 that re-arms itself on every expiry. The
// tick keeps 100 a second of simulated time whatever the input clock's rate.
#pragma once

#include <cstdint>
#include <optional>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/fpga/fpga_sysctrl_block.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__CounterModule;

class Component__FPGA_SysCtrl : public loom::LeafComponent, private loom::periph::FpgaSysCtrlPeers {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__FPGA_SysCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                            const loom::Params& parameters);
    ~Component__FPGA_SysCtrl() override;

    // The register routines of bus accesses and the debug view alike.
    uint32_t readRegister(uint32_t number) override { return registers_.read(number); }
    uint32_t peekRegister(uint32_t number) override { return registers_.peek(number); }
    void writeRegister(uint32_t number, uint32_t value) override { registers_.write(number, value); }

private:
    uint64_t clockTicks() override;
    std::optional<uint32_t> buttonValue() override;
    void driveLed(uint32_t value) override;
    void driveLcd(loom::SignalState lcdReset, loom::SignalState lcdChipSelect) override;

    // Every width and alignment is served from the addressed 32-bit register.
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    unsigned int buttonGetValue() { return registers_.button(); }
    void buttonSetValue(unsigned int value) { registers_.setButton(value); }
    // The periodic tick, called within the counter's clock-timer expiry;
    // answers 0 so that the re-arming stands.
    unsigned int tick();
    // The counter runs one-shot for a hundredth of a second of its input.
    void armTick();
    // Whole cycles of the divided clock for the next tick: the clock's rate
    // x 100 / 1000000 / 100 (10 at 10 MHz, and 10 without a rate), the
    // fraction carried to the tick after, so that no time is lost.
    uint32_t nextTickLoad();

    void initAfterChildren() override;
    void resetOwnState(int level) override;

    ClockSignal_45 clock;
    QFXBus_45 qfxBus;
    QFXDevice_45 device;
    Value_45 FPGA_LED;
    ValueState_45 FPGA_BUTTON;
    Signal_45 LCD_CS;
    Signal_45 LCD_RESET;
    TimerCallback_45 CallBack100Hz;
    // Reaches the counter's "$control" for its reset at init.
    Builtin__ControlProtocol_45 counterControl_;
    Component__CounterModule* callBack100HzCounter_ = nullptr;
    // Cycles of the divided clock owed to the ticks, below one between ticks.
    double tickCycles_ = 0;
    loom::periph::FpgaSysCtrlRegisters registers_{*this};
};

loom::ComponentFactory* create_FPGA_SysCtrl_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
