/*
 * Describes the serial port's external connections as plain data. Each row pairs a port name with
 * the function that makes a port of its protocol and with its role, and the descriptor at the end
 * hands the rows out under the type's name, both to the port-only class and to the component's
 * leaf description.
 */
#include "peripherals/ssp/ssp_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// Names and roles must match what the component's constructor publishes through publishMasterPort
// and publishSlavePort.
const loom::CompositePortRow kSspPortRows[] = {
    {"rxintr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"txintr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"rorintr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"rtintr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"intr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"txd", makePortOf<Value_45>, 0, CompositePortRole::kMaster},
    {"rxd", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"clkin", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"clk", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"clkout", makePortOf<ClockSignal_45>, 0, CompositePortRole::kMaster},
    {"rx_dma_port", makePortOf<BD417_DMAC_DmaPortProtocol_45>, 0, CompositePortRole::kMaster},
    {"tx_dma_port", makePortOf<BD417_DMAC_DmaPortProtocol_45>, 0, CompositePortRole::kMaster},
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// The count comes from the array itself, so an added row is included automatically.
const loom::PortOnlyRow kBS223_SSP_TQB2Ports = {"BS223_SSP_TQB2", kSspPortRows, std::size(kSspPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
