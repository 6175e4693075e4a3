// Drives an input of the component under test: a port of the input's
// protocol bound to it, through which the script sets values (and, where
// the protocol has it, reads the value back with "getValue").
#pragma once

#include <utility>

#include "framework/port/port.h"
#include "port_traits.h"

namespace periph_rig {

template <class Port>
class InputDriver {
public:
    explicit InputDriver(loom::Port* input) { port_.connectTo(input); }
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    template <class Value>
    void drive(Value value) {
        port_.connector.setValue(std::forward<Value>(value));
    }
    auto read() { return getValueOf(port_)(); }

private:
    Port port_;
};

}  // namespace periph_rig
