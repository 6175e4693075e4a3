/*
 * Describes the external ports of the four-timer block as a table of name, port maker and role,
 * which the component's leaf description and the port-only class both refer to. It repeats by hand
 * what the component's constructor publishes, so the two must change together.
 */
#include "peripherals/tavi/tavi_dualtimer_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// kMaster rows correspond to publishMasterPort calls and kSlave rows to publishSlavePort calls.
// The links to the dual timers, timer0 to timer3, are listed too because the component publishes
// them.
const loom::CompositePortRow kPortRows[] = {
    {"irq_out0", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out1", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out2", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out3", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out4", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out5", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out6", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"irq_out7", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"clock", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"timer0", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"timer1", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"timer2", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"timer3", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

// The extern declaration in the header gives this const object external linkage, which kLeaf needs
// to take its address from another source file.
const loom::PortOnlyRow kTaviDualTimerPorts = {"TAVI_DualTimer", kPortRows, std::size(kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
