// Records what a component drives on a signal output: (time, level) pairs,
// the time taken from a clock the test supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/protocol/signal_port.h"

namespace periph_rig {

class SignalProbe {
public:
    explicit SignalProbe(std::function<uint64_t()> now = [] { return uint64_t{0}; });

    // The probe's port, for the component's output to bind to.
    loom::Signal& port() { return port_; }
    // The last level driven, Released before any.
    loom::SignalState level() const { return level_; }

    std::vector<std::pair<uint64_t, loom::SignalState>> changes;

private:
    void setValue(loom::SignalState state);

    std::function<uint64_t()> now_;
    loom::SignalState level_ = loom::SignalState::Released;
    loom::Signal port_;
};

}  // namespace periph_rig
