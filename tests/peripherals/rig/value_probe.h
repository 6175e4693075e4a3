// Records what a component drives on an output: (time, value) pairs, the
// time taken from a clock the test supplies; and, where the protocol has
// "getValue", answers it with the value the script set (or the last value
// driven), counting the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "port_traits.h"

namespace periph_rig {

template <class Port, class Value>
class ValueProbe {
public:
    explicit ValueProbe(
        Value initial = Value{}, std::function<uint64_t()> now = [] { return uint64_t{0}; })
        : now_(std::move(now)), value_(initial) {
        loom::bindBehaviour<&ValueProbe::setValue>(port_.connector.setValue, this);
        if constexpr (kHasGetValue<Port>) loom::bindBehaviour<&ValueProbe::getValue>(getValueOf(port_), this);
    }
    ValueProbe(const ValueProbe&) = delete;
    ValueProbe& operator=(const ValueProbe&) = delete;

    // The probe's port, for the component's output to bind to.
    Port& port() { return port_; }
    // The last value driven or set by the script.
    Value value() const { return value_; }
    // What "getValue" answers from now on, until the component drives another.
    void answer(Value value) { value_ = value; }

    std::vector<std::pair<uint64_t, Value>> changes;
    uint32_t getValueCalls = 0;

private:
    void setValue(Value value) {
        value_ = value;
        changes.emplace_back(now_(), value);
    }
    Value getValue() {
        ++getValueCalls;
        return value_;
    }

    std::function<uint64_t()> now_;
    Value value_;
    Port port_;
};

}  // namespace periph_rig
