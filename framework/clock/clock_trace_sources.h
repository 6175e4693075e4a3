// The trace sources of a clock divider: "rate" on every ratio request and
// "frequency" on every recompute of its output clock, listed in the trace
// registry of the divider's debug interface (type "ClockDivider"), or in a
// registry of their own in a program without debug interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "debug/core/trace_stub_maker.h"

#include "framework/clock/frequency_sources.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/trace_source.h"

namespace loom {

class rate_t : public trace_source_t<void(uint64_t, uint64_t, uint64_t)> {
public:
    void describeFields() override;
};

class frequency_base_t : public trace_source_t<void(uint64_t, uint64_t, uint64_t, bool)> {
public:
    // Emits the present frequency, when the owner has one.
    virtual void reemit() = 0;
};

class frequency_t : public frequency_base_t {
public:
    void describeFields() override;
    void reemit() override;
    // A consumer that starts listening sees the present frequency at once.
    void activationChanged(bool active) override;

    std::function<void()> reemitter;
};

class Component;

class clock_trace_sources_t : public FrequencyTracer {
public:
    // Registers the debug interface with `divider` under the divider's own
    // name; destruction removes it again.
    clock_trace_sources_t(Component& divider, v1_scheduler::SchedulerInterfaceForComponents* scheduler);

    void traceRate(uint64_t mul, uint64_t div);
    void traceFrequency(double input, double output, bool valid) override;
    void setReemitter(std::function<void()> reemit) override { frequency.reemitter = std::move(reemit); }

    ComponentTrace& registry() { return registry_->traceRegistry(); }

    rate_t rate;
    frequency_t frequency;

private:
    uint64_t now();

    v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    // Declared after the sources, so it goes first.
    std::unique_ptr<glr::TraceStubHandle> registry_;
};

}  // namespace loom
