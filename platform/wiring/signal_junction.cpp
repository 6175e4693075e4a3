/*
 * Merges several drivers into one signal: each input port's setValue is bound to the junction's
 * own with that input's index, so the adapters hold `this` and the junction must stay at its
 * address.
 */
#include "platform/wiring/signal_junction.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

SignalJunction::SignalJunction(uint32_t inputCount) : asserted_(inputCount, false) {
    using SetValue = decltype(loom::Signal::Connectors::setValue);
    for (uint32_t i = 0; i < inputCount; ++i) {
        auto& port = inputs_.emplace_back(std::make_unique<loom::Signal>());
        port->connector.setValue.addBindingAdapter(SetValue::adapter<&SignalJunction::setValue>(this, i));
    }
}

void SignalJunction::setValue(uint32_t input, loom::SignalState state) {
    asserted_[input] = state == loom::SignalState::Asserted;
    bool otherAsserted = false;
    // With inputs 0 and 1 asserted, releasing 1 still sends Asserted because of 0.
    for (uint32_t i = 0; i < asserted_.size(); ++i)
        otherAsserted = otherAsserted || (i != input && asserted_[i]);
    output_.connector.setValue(otherAsserted ? loom::SignalState::Asserted : state);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
