// The OR gate of interrupt lines: sixteen signal inputs combined into one
// output that is asserted while any input is asserted. Levels are those of
// a signal: 0 asserted, any other value released, so the combined level is
// the AND of the sixteen. The output is driven only when the combined level
// changes. Every level is 1 from construction and again after init; a
// reset keeps them.
#pragma once

#include <array>
#include <cstdint>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__OrGate : public loom::LeafComponent {
public:
    static constexpr uint32_t kInputCount = 16;
    static const loom::LeafDescription kLeaf;

    Component__OrGate(const char* qualifiedName, loom::SimulationEngine* engine,
                      const loom::Params& parameters);
    ~Component__OrGate() override;

    // "setValue" of input element `index`.
    void input_setValue(uint32_t index, loom::SignalState level);
    // 1 when all sixteen input levels are non-zero, else 0.
    uint32_t combine_inputs() const;
    // Every input level and the output level to 1, without driving `output`.
    void init_levels();

private:
    void initAfterChildren() override { init_levels(); }

    Signal_45 output;
    std::array<Signal_45, kInputCount> input;
    std::array<uint32_t, kInputCount> inputLevels_{};
    uint32_t outputLevel_ = 1;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
