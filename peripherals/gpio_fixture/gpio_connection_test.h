// The board's GPIO loop-back fixture: a port transfer `GPIO0_port_trans`
// fed by GPIO 0, whose lines 10, 14 and 15 become `warm_reset_test`,
// `cpu_halt_test` and `ext_nmi_test`, and a connection test
// `GPIO1_port_test` fed by GPIO 0 and 1, whose 128 lines become
// `ext_irq_test`. Both children follow the container's `GPIO_test_enable`,
// which replaces any value given for them. `GPIO2_Out` and `GPIO3_Out`
// lead nowhere.
#pragma once

#include <cstdint>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__GPIO_Connection_Test : public loom::LeafComponent {
public:
    static constexpr uint32_t kIrqLines = 128;
    static const loom::LeafDescription kLeaf;

    Component__GPIO_Connection_Test(const char* qualifiedName, loom::SimulationEngine* engine,
                                    const loom::Params& parameters);
    ~Component__GPIO_Connection_Test() override;

private:
    Value_45 GPIO0_Out;
    Value_45 GPIO1_Out;
    Value_45 GPIO2_Out;
    Value_45 GPIO3_Out;
    Signal_45 warm_reset_test;
    Signal_45 cpu_halt_test;
    Signal_45 ext_nmi_test;
    StateSignal_45 ext_irq_test[kIrqLines];
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
