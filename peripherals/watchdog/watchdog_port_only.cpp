/*
 * Describes the watchdog's outward ports as a constant table of names, type factories and roles.
 */
#include "peripherals/watchdog/watchdog_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// Must agree with the names and roles published in the component's constructor. The ports that
// join the watchdog to its own children, such as `timer_control`, are not published and so have no
// row.
const loom::CompositePortRow kWatchdogPortRows[] = {
    {"irq_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"reset_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"reset_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// The row count comes from the array, so a new port needs only a new row above.
const loom::PortOnlyRow kQwellWatchdogPorts = {"QWELL_Watchdog", kWatchdogPortRows,
                                               std::size(kWatchdogPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
