/*
 * Merges interrupt inputs into one output by remembering each input's last level. Every input port
 * calls `input_setValue` with its own index, which updates that level, recomputes the combination
 * and drives `output` only on a change.
 */
#include "peripherals/logic/or_gate.h"

#include <type_traits>

#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/logic/or_gate_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::LeafDescription Component__OrGate::kLeaf = {&catalog::kOrGate, {}, nullptr,      0,
                                                        nullptr,           0,  &kOrGatePorts};

loom::ComponentBase* catalog::construct_OrGate(const char* name, loom::SimulationEngine* engine,
                                               const loom::Params& params) {
    return loom::constructGenerated<Component__OrGate>(name, engine, params);
}

Component__OrGate::Component__OrGate(const char* qualifiedName, loom::SimulationEngine* engine,
                                     const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // The level array starts out as zeros, which would mean every input asserted, so it is filled
    // before any input is bound.
    init_levels();
    publishMasterPort("output", &output);
    for (uint32_t i = 0; i < kInputCount; ++i) {
        auto& setValue = input[i].connector.setValue;
        // The adapter ties the element's index to the call. `decltype` of a reference is a
        // reference type, so `std::decay_t` is needed before `::adapter` can be named.
        setValue.addBindingAdapter(
            std::decay_t<decltype(setValue)>::adapter<&Component__OrGate::input_setValue>(this, i));
        publishSlavePortIndexed("input", &input[i], i);
    }
    applyOwnParameters();
}

Component__OrGate::~Component__OrGate() = default;

void Component__OrGate::input_setValue(uint32_t index, loom::SignalState level) {
    const auto raw = static_cast<uint32_t>(level);
    if (raw == inputLevels_[index]) return;
    inputLevels_[index] = raw;
    const uint32_t combined = combine_inputs();
    // If input 3 falls to 0 the output is asserted; if input 5 then falls too, the combination is
    // still 0 and nothing is driven.
    if (combined == outputLevel_) return;
    // Updated before the call, so a nested input change compares with the new level.
    outputLevel_ = combined;
    if (!output.connector.setValue.isUnbound())
        output.connector.setValue(static_cast<loom::SignalState>(combined));
}

uint32_t Component__OrGate::combine_inputs() const {
    for (uint32_t level : inputLevels_)
        if (level == 0) return 0;
    return 1;
}

void Component__OrGate::init_levels() {
    inputLevels_.fill(1);
    outputLevel_ = 1;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
