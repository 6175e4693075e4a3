// The fixture that routes GPIO 1 to an interrupt line: bits 13:11 of each
// GPIO 0 value select the line (none, 33 to 35, or 9 to 12), and every GPIO 1
// value drives the selected line sixteen times, from bit 0 to bit 15, the
// line asserted for a bit that is 1. While `GPIO_test_enable` is false
// values are stored and nothing is driven.
#pragma once

#include <cstdint>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__GPIO1_Connection_Test : public loom::LeafComponent {
public:
    static constexpr uint32_t kLines = 128;
    static const loom::LeafDescription kLeaf;

    Component__GPIO1_Connection_Test(const char* qualifiedName, loom::SimulationEngine* engine,
                                     const loom::Params& parameters);
    ~Component__GPIO1_Connection_Test() override;

    uint32_t gpio1Value() const { return gpio1Value_; }
    uint32_t selector() const { return selector_; }

private:
    void setGpio0(unsigned int value);
    void setGpio1(unsigned int value);
    void initOwnPart() override;

    Value_45 GPIO0_Out;
    Value_45 GPIO1_Out;
    StateSignal_45 GPIO1_ext_interrupt[kLines];
    uint32_t gpio1Value_ = 0;
    uint32_t selector_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
