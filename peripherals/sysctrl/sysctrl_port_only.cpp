/*
 * Describes the control block's external ports as constant data, one row for each port and one
 * descriptor that joins the rows to the class name.
 */
#include "peripherals/sysctrl/sysctrl_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// Each row pairs a name with the factory for its port type. The outputs are masters; the clock,
// the bus and the reset inputs are slaves.
const loom::CompositePortRow kSysCtrlPortRows[] = {
    {"remap_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"pmue_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"lockupreset_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"sysreset", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"wdogreset", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"lockup", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// A namespace-scope const is local to its source file by default; the extern declaration in the
// included header lets kLeaf refer to this one.
const loom::PortOnlyRow kQwellSysCtrlPorts = {"QWELL_SysCtrl", kSysCtrlPortRows, std::size(kSysCtrlPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
