// Two independent down-counting timers behind one 4 KiB register window:
// timer 1 is "counter0" clocked through "clk_div0", timer 2 is "counter1"
// clocked through "clk_div1", each with its own interrupt output and its
// clock rate set through "timer_en[n]". Every timer register is a view of its
// counter; unassigned offsets read 0 and ignore writes.
//   0x00/0x20 Load  0x04/0x24 Value  0x08/0x28 Control  0x0C/0x2C IntClr
//   0x10/0x30 RIS   0x14/0x34 MIS    0x18/0x38 BGLoad
//   0xFD0..0xFFC identification (part 0x823, revision 1)
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__CounterModule;

class Component__QWELL_DualTimer : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__QWELL_DualTimer(const char* qualifiedName, loom::SimulationEngine* engine,
                               const loom::Params& parameters);
    ~Component__QWELL_DualTimer() override;

    // The register routines of bus and debugger alike: a read answers the
    // word that holds `offset`, a write goes to the register at `offset`.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

private:
    // The counter of the timer whose registers hold `word`, or null.
    Component__CounterModule* counterAt(uint32_t word) const;

    QFXBus_45 qfxbus;
    ClockSignal_45 clock;
    ClockRateControl_45 timer_en[2];
    Signal_45 irq_out0;
    Signal_45 irq_out1;
    loom::periph::WordRegisterDevice device{*this};
    Component__CounterModule* counter0 = nullptr;
    Component__CounterModule* counter1 = nullptr;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
