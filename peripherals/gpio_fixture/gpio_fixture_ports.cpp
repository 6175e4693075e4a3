/*
 * Lists the ports of the three fixture components as constant tables, one row per port or port
 * array with its name, maker, element count and role. The exported rows at the end join each table
 * to its type name, and each component's `kLeaf` points to its own row.
 */
#include "peripherals/gpio_fixture/gpio_fixture_ports.h"

#include <iterator>

#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// A count of 0 marks a single port. The 16 must equal the transfer's `kLines`, the number of
// elements its constructor publishes.
const loom::CompositePortRow kPortTransferRows[] = {
    {"GPIO_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO_out_port", makePortOf<Signal_45>, 16, CompositePortRole::kMaster},
};

// The 128 must equal the connection test's `kLines`.
const loom::CompositePortRow kGpio1TestRows[] = {
    {"GPIO0_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO1_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO1_ext_interrupt", makePortOf<StateSignal_45>, 128, CompositePortRole::kMaster},
};

// Names and roles repeat what the container's constructor publishes, so a port added there needs a
// row here.
const loom::CompositePortRow kConnectionTestRows[] = {
    {"GPIO0_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO1_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO2_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"GPIO3_Out", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"warm_reset_test", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"cpu_halt_test", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"ext_nmi_test", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"ext_irq_test", makePortOf<StateSignal_45>, 128, CompositePortRole::kMaster},
};

}  // namespace

// The header's `extern` declarations give these constants external linkage; without them a
// namespace-scope `const` would be local to its source file.
const loom::PortOnlyRow kGpioPortTransferPorts = {"GPIO_Port_Transfer", kPortTransferRows,
                                                  std::size(kPortTransferRows)};
const loom::PortOnlyRow kGpio1ConnectionTestPorts = {"GPIO1_Connection_Test", kGpio1TestRows,
                                                     std::size(kGpio1TestRows)};
const loom::PortOnlyRow kGpioConnectionTestPorts = {"GPIO_Connection_Test", kConnectionTestRows,
                                                    std::size(kConnectionTestRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
