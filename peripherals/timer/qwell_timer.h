// The single 32-bit timer: a 4 KiB register block whose four registers are
// views of a periodic counter module ("counter") clocked through "clk_div";
// the counter's interrupt is the timer's "irq_out".
//   0x000 TimerControl       bit 0 enable, bit 3 interrupt enable
//   0x004 TimerValue         the current count; a write sets the reload value
//   0x008 TimerReload        the reload value
//   0x00C TimerStatusIntClr  bit 0 raw interrupt; writing bit 0 clears it
//   0xFD0..0xFFC             identification (part 0x822, revision 1)
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__CounterModule;

class Component__QWELL_Timer : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__QWELL_Timer(const char* qualifiedName, loom::SimulationEngine* engine,
                           const loom::Params& parameters);
    ~Component__QWELL_Timer() override;

    // The register routines of bus and debugger alike: a read answers the
    // word that holds `offset`, a write goes to the register at `offset`.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

private:
    void resetAfterChildren(int level) override;

    Signal_45 irq_out;
    ClockSignal_45 clock;
    QFXBus_45 qfxbus;
    loom::periph::WordRegisterDevice device{*this};
    Component__CounterModule* counter = nullptr;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
