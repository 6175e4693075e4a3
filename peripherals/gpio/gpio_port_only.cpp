/*
 * Describes the external ports of the GPIO block, two that it receives on and three that it
 * drives, as a constant table for a port-only class.
 */
#include "peripherals/gpio/gpio_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// The bus port's name is all lower case here, unlike qfxBus in the FPGA system control's table.
const loom::CompositePortRow kGpioPortRows[] = {
    {"GPIO_In", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"GPIO_Out", makePortOf<Value_45>, 0, CompositePortRole::kMaster},
    {"GPIO_Intr", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"GPIO_MIS", makePortOf<Value_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

const loom::PortOnlyRow kQwellGpioPorts = {"QWELL_GPIO", kGpioPortRows, std::size(kGpioPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
