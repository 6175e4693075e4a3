/*
 * Describes the external ports of four register blocks as constant data. Three row arrays hold a
 * name, a port factory and a role for each port, and four descriptors at the end join a class name
 * to one of the arrays. Two blocks have nothing but a bus window and share an array.
 */
#include "peripherals/sysregs/sysregs_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// The register window alone (the CPU identity and system information blocks).
const loom::CompositePortRow kWindowOnlyPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
};

// Rows are not sorted by role: po_reset and warm_reset are masters although they follow the slave
// request inputs, so read the role from the last column and not from the position. The four
// signals from dbgen to spniden appear twice, as a master ending in _out and a slave ending in
// _in. The rows initsvtor, cpuwait_out and wicenable_out carry 2 in the third column where the
// others carry 0, which matters when a row is copied for a new port.
const loom::CompositePortRow kSystemControlPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"pdcm_qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"busmaster_control", makePortOf<QFXTransactionMaster_45>, 0, CompositePortRole::kMaster},
    {"dbgen_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"niden_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"spiden_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"spniden_out", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"initsvtor", makePortOf<Value_45>, 2, CompositePortRole::kMaster},
    {"cpuwait_out", makePortOf<Signal_45>, 2, CompositePortRole::kMaster},
    {"wicenable_out", makePortOf<Signal_45>, 2, CompositePortRole::kMaster},
    {"dbgen_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"niden_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"spiden_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"spniden_in", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"nonsecure_watchdog_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"secure_watchdog_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"slow_clock_watchdog_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"system_reset_cpu0_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"system_reset_cpu1_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"lockup_cpu0_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"lockup_cpu1_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"external_warm_reset_request", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"po_reset", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"warm_reset", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
};

// The bus window is the only way in; intr_out is a master because the unit raises it.
const loom::CompositePortRow kMessageHandlingUnitPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"intr_out", makePortOf<Signal_45>, 2, CompositePortRole::kMaster},
};

}  // namespace

// Uses the same rows as the next descriptor, so a port added to kWindowOnlyPortRows appears in
// both classes. The arrays have static storage, so the rows last as long as the program.
const loom::PortOnlyRow kTarnSS_CPUIdentityPorts = {"TarnSS_CPUIdentity", kWindowOnlyPortRows,
                                                    std::size(kWindowOnlyPortRows)};
const loom::PortOnlyRow kTarnSS_SystemInfoPorts = {"TarnSS_SystemInfo", kWindowOnlyPortRows,
                                                   std::size(kWindowOnlyPortRows)};
// The count comes from the array itself, 24 rows at present, and follows when a row is added or
// removed.
const loom::PortOnlyRow kTarnSS_SystemControlPorts = {"TarnSS_SystemControl", kSystemControlPortRows,
                                                      std::size(kSystemControlPortRows)};
// Here std::size gives 2, one row for the bus and one for the interrupt output.
const loom::PortOnlyRow kTarnSS_MessageHandlingUnitPorts = {
    "TarnSS_MessageHandlingUnit", kMessageHandlingUnitPortRows, std::size(kMessageHandlingUnitPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
