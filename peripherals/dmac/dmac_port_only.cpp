/*
 * Lists the external ports of the DMA controller as a constant table and bundles it with the
 * component's name and row count into the port-only description that the header's class template
 * takes as an argument. It holds data and no behaviour.
 */
#include "peripherals/dmac/dmac_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/dmac/dmac_channel.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// The channel count is kDmacLineCount for the request-line port and 0 in the other rows. Names are
// matched as text, so renaming a port on the component needs the same change here.
const loom::CompositePortRow kDmacPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"clk_in", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"reset_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"qfxbus0_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"qfxbus1_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"interr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"intr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"inttc", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"dma_port", makePortOf<BD417_DMAC_DmaPortProtocol_45>, loom::periph::kDmacLineCount,
     CompositePortRole::kSlave},
};

}  // namespace

const loom::PortOnlyRow kBD417_DMACPorts = {"BD417_DMAC", kDmacPortRows, std::size(kDmacPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
