// Clock timers: the owner arms them with a number of cycles of the clock on
// "clk_in" through "timer_control" and answers "signal" on "timer_callback"
// with the next interval (0 stops). `loom::ClockTimer` counts in 32 bits,
// `loom::ClockTimer64` in 64 bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/checkpoint/serialization_interface.h"
#include "framework/clock/clock_ports.h"
#include "framework/clock/clock_timer_impl.h"
#include "framework/schedaccess/component_with_scheduler_access.h"

namespace loom {

template <class Cycles, class ControlPort, class CallbackPort>
class BasicClockTimer : public ComponentWithSchedulerAccess, public cp::Serializable {
public:
    using Impl = ClockTimerImplFor<CallbackPort>;

    BasicClockTimer(const std::string& name, SimulationEngine* context);
    // Unlinks "clk_in" first; the implementation goes after the ports.
    ~BasicClockTimer() override;

    // The state is the text "None" when idle, else the remaining cycles in
    // decimal. Restoring a text that is neither throws
    // loom::JSONValue::SerializationException and changes nothing.
    void serialize(const char* name, cp::SerializationInterface* serializer) override;

    void set(Cycles cycles) { impl_->set(cycles); }
    void cancel() { impl_->cancel(); }
    bool isSet() { return impl_->isSet(); }
    // The 32-bit timer answers the low 32 bits.
    Cycles remaining() { return static_cast<Cycles>(impl_->remaining()); }
    void setClock(v1_scheduler::FrequencySource* clock) { impl_->setClock(clock); }

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    ClockSignal clk_in;
    CallbackPort timer_callback;
    ControlPort timer_control;
};

class ClockTimer : public BasicClockTimer<uint32_t, TimerControl, TimerCallbackPort> {
public:
    using BasicClockTimer::BasicClockTimer;
};

class ClockTimer64 : public BasicClockTimer<uint64_t, TimerControl64, TimerCallback64Port> {
public:
    using BasicClockTimer::BasicClockTimer;
};

extern template class BasicClockTimer<uint32_t, TimerControl, TimerCallbackPort>;
extern template class BasicClockTimer<uint64_t, TimerControl64, TimerCallback64Port>;

// Reads a restored timer state: true and the cycles for a decimal number
// that fits in `maximum`; false for "None". Anything else throws
// loom::JSONValue::SerializationException.
bool parseTimerState(const std::string& text, uint64_t maximum, uint64_t& cycles);

}  // namespace loom
