// A wired-OR junction in front of a signal input that several outputs drive:
// each driver is bound to an input of its own, the junction's output to the
// receiving port. The line stays asserted while any driver asserts it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/protocol/signal_port.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class SignalJunction {
public:
    explicit SignalJunction(uint32_t inputCount);
    SignalJunction(const SignalJunction&) = delete;
    SignalJunction& operator=(const SignalJunction&) = delete;

    loom::Port& input(uint32_t index) { return *inputs_.at(index); }
    loom::Port& output() { return output_; }
    uint32_t inputCount() const { return static_cast<uint32_t>(inputs_.size()); }

private:
    // Keeps the caller's state (0 asserted, any other value released) and
    // sends the value unchanged while no other input is asserted, else 0.
    void setValue(uint32_t input, loom::SignalState state);

    std::vector<std::unique_ptr<loom::Signal>> inputs_;
    std::vector<bool> asserted_;
    loom::Signal output_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
