// Records what a component drives on a signal output: (time, level) pairs,
// the time taken from a clock the test supplies. Lines start released.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/protocol/signal_port.h"
#include "value_probe.h"

namespace periph_rig {

class SignalProbe : public ValueProbe<loom::Signal, loom::SignalState> {
public:
    explicit SignalProbe(std::function<uint64_t()> now = [] { return uint64_t{0}; })
        : ValueProbe(loom::SignalState::Released, std::move(now)) {}

    // The last level driven, Released before any.
    loom::SignalState level() const { return value(); }
};

}  // namespace periph_rig
