/*
 * Describes the UART's outside connections as data: each row pairs a port name with the function
 * that makes the port and with its role, without needing the component class.
 */
#include "peripherals/uart/uart_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// Same names and order as the port members of Component__QWELL_UART; its timer and clock divider
// connections are internal and have no row.
const loom::CompositePortRow kUartPortRows[] = {
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"txInt", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"rxInt", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"txOvrInt", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"rxOvrInt", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"device", makePortOf<QFXDevice_45>, 0, CompositePortRole::kSlave},
    {"serial_out", makePortOf<SerialData_45>, 0, CompositePortRole::kMaster},
    {"clock", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

const loom::PortOnlyRow kQwellUartPorts = {"QWELL_UART", kUartPortRows, std::size(kUartPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
