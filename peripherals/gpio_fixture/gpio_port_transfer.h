// The fixture that turns bits 15:0 of a GPIO output value into sixteen
// signal lines, line i asserted while bit i is 1. While `GPIO_test_enable`
// is false values are stored and nothing is driven.
#pragma once

#include <cstdint>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__GPIO_Port_Transfer : public loom::LeafComponent {
public:
    static constexpr uint32_t kLines = 16;
    static const loom::LeafDescription kLeaf;

    Component__GPIO_Port_Transfer(const char* qualifiedName, loom::SimulationEngine* engine,
                                  const loom::Params& parameters);
    ~Component__GPIO_Port_Transfer() override;

    uint32_t lastValue() const { return lastValue_; }

private:
    void setValue(unsigned int value);
    void initOwnPart() override;

    Value_45 GPIO_Out;
    Signal_45 GPIO_out_port[kLines];
    uint32_t lastValue_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
