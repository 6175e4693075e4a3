/*
 * Defines the constant port tables for four threading and clocking component types. Each table row
 * pairs a port's name with a makePortOf instance for its protocol type and with its role. A
 * summary row then ties the table to a type name and a row count, and the header passes that
 * summary row to the PortOnlyClass template.
 */
#include "framework/threadcomp/thread_port_only.h"

#include <iterator>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kSchedulerThreadPortRows[] = {
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"control", makePortOf<SchedulerThreadControl_45>, 0, CompositePortRole::kSlave},
};
const loom::CompositePortRow kSchedulerThreadEventPortRows[] = {
    {"control", makePortOf<SchedulerThreadEventControl_45>, 0, CompositePortRole::kSlave},
};
const loom::CompositePortRow kClockTimerThreadPortRows[] = {
    {"timer_callback", makePortOf<TimerCallback_45>, 0, CompositePortRole::kMaster},
    {"timer_control", makePortOf<TimerControl_45>, 0, CompositePortRole::kSlave},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
};
// Uses the same port names as the table above; only the two timer protocols change to their 64
// variants, while the clock type stays the same.
const loom::CompositePortRow kClockTimerThread64PortRows[] = {
    {"timer_callback", makePortOf<TimerCallback64_45>, 0, CompositePortRole::kMaster},
    {"timer_control", makePortOf<TimerControl64_45>, 0, CompositePortRole::kSlave},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// A namespace-scope const is normally internal to its source file; the extern declarations in the
// included header give these rows the external linkage needed elsewhere. std::size makes the count
// follow the table, here 2.
const loom::PortOnlyRow kSchedulerThreadPorts = {"SchedulerThread", kSchedulerThreadPortRows,
                                                 std::size(kSchedulerThreadPortRows)};
const loom::PortOnlyRow kSchedulerThreadEventPorts = {"SchedulerThreadEvent", kSchedulerThreadEventPortRows,
                                                      std::size(kSchedulerThreadEventPortRows)};
const loom::PortOnlyRow kClockTimerThreadPorts = {"ClockTimerThread", kClockTimerThreadPortRows,
                                                  std::size(kClockTimerThreadPortRows)};
const loom::PortOnlyRow kClockTimerThread64Ports = {"ClockTimerThread64", kClockTimerThread64PortRows,
                                                    std::size(kClockTimerThread64PortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
