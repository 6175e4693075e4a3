// Carries an event from any host thread into the simulation: each "signal"
// on "async_control" queues one call of "signal" on "async_callback", made
// later on the simulation thread.
#pragma once

#include <memory>
#include <string>

#include "framework/clock/clock_ports.h"
#include "framework/sched/scheduler_callback.h"
#include "framework/schedaccess/component_with_scheduler_access.h"

namespace loom {

class AsyncSignal;

class AsyncSignalSchedulerCallback : public v1_scheduler::SchedulerCallback {
public:
    AsyncSignalSchedulerCallback(std::string name, AsyncSignal* component)
        : name_(std::move(name)), component_(component) {}

    const char* getName() override { return name_.c_str(); }
    void schedulerCallback() override;

private:
    std::string name_;
    AsyncSignal* component_;
};

class AsyncSignal : public ComponentWithSchedulerAccess {
public:
    AsyncSignal(const std::string& name, SimulationEngine* context);
    // Drops every queued entry first. Threads that may still raise the
    // signal must have stopped.
    ~AsyncSignal() override;

    // The output call, made directly on the calling thread.
    void signalOutput();

private:
    // Any host thread: queues one output call and touches nothing else.
    void queueSignal();
    // On the simulation thread, before any other thread can raise the
    // signal: resolves the call entries of the connectors that raise it, so
    // that a raise from another thread only reads them.
    void init();

    AsyncCallback async_callback;
    AsyncControl async_control;
    std::unique_ptr<AsyncSignalSchedulerCallback> callback_;
};

}  // namespace loom
