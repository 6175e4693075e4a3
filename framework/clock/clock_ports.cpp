/*
 * Defines the port classes from the behaviour lists in the header; only ClockSignal adds
 * fallbacks, so a divider can fetch from "clk_in" or push to "clk_out" with nothing connected.
 */
#include "framework/clock/clock_ports.h"

#include "framework/connect/behaviour_binding.h"

namespace loom {

ZRK_DEFINE_PORT(ClockSignal, ZRK_LOOM_CLOCK_SIGNAL, "", addNeutralFallback(this, connector.getClock);
                addNeutralFallback(this, connector.setClock);)
ZRK_DEFINE_PORT(ClockRateControl, ZRK_LOOM_CLOCK_RATE_CONTROL, "")
ZRK_DEFINE_PORT(TimerControl, ZRK_LOOM_TIMER_CONTROL, "")
ZRK_DEFINE_PORT(TimerControl64, ZRK_LOOM_TIMER_CONTROL64, "")
ZRK_DEFINE_PORT(TimerCallbackPort, ZRK_LOOM_TIMER_CALLBACK, "")
ZRK_DEFINE_PORT(TimerCallback64Port, ZRK_LOOM_TIMER_CALLBACK64, "")
ZRK_DEFINE_PORT(AsyncCallback, ZRK_LOOM_ASYNC_SIGNAL, "")
ZRK_DEFINE_PORT(AsyncControl, ZRK_LOOM_ASYNC_SIGNAL, "")

}  // namespace loom
