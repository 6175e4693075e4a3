/*
 * Describes the external ports of the FPGA system control as a constant table, which the port-only
 * class in the header takes as its template argument.
 */
#include "peripherals/fpga/fpga_sysctrl_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kPortRows[] = {
    {"clock", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"qfxBus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"FPGA_LED", makePortOf<Value_45>, 0, CompositePortRole::kMaster},
    {"FPGA_BUTTON", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
    {"LCD_CS", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"LCD_RESET", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

// The header's extern declaration gives this constant external linkage; without it the object
// would be local to this file. std::size keeps the count in step with the rows.
const loom::PortOnlyRow kFpgaSysCtrlPorts = {"FPGA_SysCtrl", kPortRows, std::size(kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
