/*
 * Lists the ports of the counter module and the two timers as constant tables, each wrapped in a
 * row with the type's name and port count. The timers' leaf descriptions and the port-only classes
 * both refer to these rows. For the timers, names and roles must agree with what their
 * constructors publish.
 */
#include "peripherals/timer/timer_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kCounterModulePortRows[] = {
    {"intr_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"timer_control", makePortOf<TimerControl_45>, 0, CompositePortRole::kMaster},
    {"timer_callback_handler", makePortOf<TimerCallback_45>, 0, CompositePortRole::kSlave},
};
const loom::CompositePortRow kQWELL_TimerPortRows[] = {
    {"irq_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"clock", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
};
// The number is 0 for a single port and the element count for an array: timer_en has 2, matching
// the indices 0 and 1 that the constructor publishes.
const loom::CompositePortRow kQWELL_DualTimerPortRows[] = {
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"clock", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"timer_en", makePortOf<ClockRateControl_45>, 2, CompositePortRole::kSlave},
    {"irq_out0", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out1", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

// The extern declarations in the header give these const objects external linkage. Without that
// include they would be local to this file and users elsewhere would not link.
const loom::PortOnlyRow kCounterModulePorts = {"CounterModule", kCounterModulePortRows,
                                               std::size(kCounterModulePortRows)};
const loom::PortOnlyRow kQWELL_TimerPorts = {"QWELL_Timer", kQWELL_TimerPortRows,
                                             std::size(kQWELL_TimerPortRows)};
const loom::PortOnlyRow kQWELL_DualTimerPorts = {"QWELL_DualTimer", kQWELL_DualTimerPortRows,
                                                 std::size(kQWELL_DualTimerPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
