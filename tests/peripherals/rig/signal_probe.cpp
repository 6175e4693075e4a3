/*
 * Binds the probe's handler to its port's setValue, so each drive updates the level and appends a
 * timed change.
 */
#include "signal_probe.h"

#include "framework/connect/behaviour_binding.h"

namespace periph_rig {

SignalProbe::SignalProbe(std::function<uint64_t()> now) : now_(std::move(now)) {
    loom::bindBehaviour<&SignalProbe::setValue>(port_.connector.setValue, this);
}

void SignalProbe::setValue(loom::SignalState state) {
    level_ = state;
    changes.emplace_back(now_(), state);
}

}  // namespace periph_rig
