// Peers on the controller's outputs that record what is driven on them, and
// drivers of its trigger inputs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_port.h"
#include "tests/dma/controller/trace_log.h"

namespace dma_test {

// Records every level driven on a signal output: true for Set. With a log,
// each level is also noted there as "<name>=0" or "<name>=1", among the events.
class LineProbe {
public:
    explicit LineProbe(loom::Port& output, TraceLog* log = nullptr, std::string name = {})
        : log_(log), name_(std::move(name)) {
        loom::bindBehaviour<&LineProbe::take>(port_.connector.setValue, this);
        port_.connectTo(&output);
    }
    LineProbe(const LineProbe&) = delete;
    LineProbe& operator=(const LineProbe&) = delete;

    std::vector<bool> levels;

private:
    void take(loom::SignalState state) {
        const bool high = state == loom::SignalState::Asserted;
        levels.push_back(high);
        if (log_ != nullptr) log_->note(name_ + (high ? "=1" : "=0"));
    }
    TraceLog* log_;
    std::string name_;
    loom::Signal port_;
};

// Records every value sent on a value output.
class ValueProbe {
public:
    explicit ValueProbe(loom::Port& output) {
        loom::bindBehaviour<&ValueProbe::take>(port_.connector.setValue, this);
        port_.connectTo(&output);
    }
    ValueProbe(const ValueProbe&) = delete;
    ValueProbe& operator=(const ValueProbe&) = delete;

    std::vector<uint32_t> values;

private:
    void take(unsigned int value) { values.push_back(value); }
    loom::ValuePort port_;
};

}  // namespace dma_test
