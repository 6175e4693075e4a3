/*
 * Connects the timer's ports to the implementation that does the counting, and saves or restores
 * the countdown as text. Calls on "timer_control" reach the component's methods, which forward to
 * the implementation; on expiry that calls "signal" on "timer_callback". The templates are
 * instantiated at the end for 32 and 64 bits only, so another width needs its own line there.
 */
#include "framework/clock/clock_timer.h"

#include <charconv>
#include <limits>

#include "framework/connect/behaviour_binding.h"
#include "framework/json/json_value.h"

namespace loom {
namespace {

constexpr const char* kIdleState = "None";

}  // namespace

bool parseTimerState(const std::string& text, uint64_t maximum, uint64_t& cycles) {
    if (text == kIdleState) return false;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Rejects empty text, signs and spaces. Overflow of 64 bits shows up in the conversion result,
    // and the comparison with the maximum catches the rest: 4294967296 is refused for a 32-bit
    // timer.
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const auto result = std::from_chars(text.data(), end, value);
    if (!digitsOnly || result.ec != std::errc() || result.ptr != end || value > maximum)
        throw JSONValue::SerializationException("clock timer state '" + text +
                                                "' is neither \"None\" nor a cycle count");
    cycles = value;
    return true;
}

template <class Cycles, class ControlPort, class CallbackPort>
BasicClockTimer<Cycles, ControlPort, CallbackPort>::BasicClockTimer(const std::string& name,
                                                                    SimulationEngine* context)
    : ComponentWithSchedulerAccess(name, context) {
    // Port members already exist in the constructor body, so the implementation can keep a
    // reference to "timer_callback". The methods bound below use it without a null check.
    impl_ = std::make_unique<Impl>(getHierarchicalName(), scheduler, timer_callback);
    publishPeerPort("clk_in", &clk_in);
    publishPeerPort("timer_callback", &timer_callback);
    publishPeerPort("timer_control", &timer_control);
    bindBehaviour<&BasicClockTimer::setClock>(clk_in.connector.setClock, this);
    // An expiry with no owner connected then gets a neutral answer instead of a failed call.
    addNeutralFallback(this, timer_callback.connector.signal);
    bindBehaviour<&BasicClockTimer::cancel>(timer_control.connector.cancel, this);
    bindBehaviour<&BasicClockTimer::set>(timer_control.connector.set, this);
    bindBehaviour<&BasicClockTimer::isSet>(timer_control.connector.isSet, this);
    bindBehaviour<&BasicClockTimer::remaining>(timer_control.connector.remaining, this);
    bindBehaviour<&BasicClockTimer::serialize>(controlPort().connector.serializeState, this);
}

template <class Cycles, class ControlPort, class CallbackPort>
BasicClockTimer<Cycles, ControlPort, CallbackPort>::~BasicClockTimer() {
    clk_in.disconnectAll();
}

template <class Cycles, class ControlPort, class CallbackPort>
void BasicClockTimer<Cycles, ControlPort, CallbackPort>::serialize(const char* name,
                                                                   cp::SerializationInterface* serializer) {
    auto& control = timer_control.connector;
    std::string state = kIdleState;
    // An armed timer with nothing left is saved as "0", not "None", so restoring arms it again
    // instead of cancelling it.
    if (serializer->isSaving() && control.isSet()) state = std::to_string(control.remaining());
    serializer->field(name, &state);
    if (serializer->isSaving()) return;
    uint64_t cycles = 0;
    // The limit is the largest value of the cycle type, so the cast loses nothing. A bad text
    // throws here, before the timer is touched.
    if (parseTimerState(state, std::numeric_limits<Cycles>::max(), cycles))
        control.set(static_cast<Cycles>(cycles));
    else
        control.cancel();
}

template class BasicClockTimer<uint32_t, TimerControl, TimerCallbackPort>;
template class BasicClockTimer<uint64_t, TimerControl64, TimerCallback64Port>;

}  // namespace loom
