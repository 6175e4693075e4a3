/*
 * Describes the secure control block purely as a table of ports, with no registers or behaviour
 * behind it. Each row gives a port's name, the function that makes a port of its type, an element
 * count and a role; the closing record ties the table to the component's name. Rows follow the
 * publication order of the component class's port members, and names, types and counts have to
 * agree with that class for the two descriptions to match. A count of 0 marks a single port and a
 * larger one an array: "cpuwait_out" has 2 elements, while the class's four-element `dma_secure`
 * appears as four single rows, "dma0_secure" to "dma3_secure".
 */
#include "peripherals/securectrl/tqb2_securectrl_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::makePortOf;
// For ports the block itself drives: its signal and value outputs, and the two buses on which it
// issues or forwards accesses, "mem_gating_filter_out" and "idau".
constexpr auto kMaster = loom::CompositePortRole::kMaster;
// For ports driven from outside: the four register buses, "mem_gating_filter_in", the interrupt
// input arrays, and "filter_platform_type", through which a router asks the block for a route.
constexpr auto kSlave = loom::CompositePortRole::kSlave;

// clang-format off
const loom::CompositePortRow kPortRows[] = {
    {"dbgen_out",               makePortOf<Signal_45>,              0,  kMaster},
    {"niden_out",               makePortOf<Signal_45>,              0,  kMaster},
    {"spiden_out",              makePortOf<Signal_45>,              0,  kMaster},
    {"spniden_out",             makePortOf<Signal_45>,              0,  kMaster},
    {"nsdefslv_out",            makePortOf<Signal_45>,              0,  kMaster},
    {"cpuwait_out",             makePortOf<Signal_45>,              2,  kMaster},
    {"dma0_secure",             makePortOf<Signal_45>,              0,  kMaster},
    {"dma1_secure",             makePortOf<Signal_45>,              0,  kMaster},
    {"dma2_secure",             makePortOf<Signal_45>,              0,  kMaster},
    {"dma3_secure",             makePortOf<Signal_45>,              0,  kMaster},
    {"SecureErrorIRQ",          makePortOf<Signal_45>,              0,  kMaster},
    {"apbnsppc0",               makePortOf<ValueState_45>,          0,  kMaster},
    {"apbnsppc1",               makePortOf<ValueState_45>,          0,  kMaster},
    {"ahbnsppcexp",             makePortOf<ValueState_45>,          4,  kMaster},
    {"apbnsppcexp",             makePortOf<ValueState_45>,          4,  kMaster},
    {"apbpppc0",                makePortOf<ValueState_45>,          0,  kMaster},
    {"apbpppc1",                makePortOf<ValueState_45>,          0,  kMaster},
    {"ahbpppcexp",              makePortOf<ValueState_45>,          4,  kMaster},
    {"apbpppcexp",              makePortOf<ValueState_45>,          4,  kMaster},
    {"security_resp",           makePortOf<ValueState_45>,          0,  kMaster},
    {"qfxbus_secure_tqb2",      makePortOf<QFXBus_45>,              0,  kSlave},
    {"qfxbus_secure_tarnss",    makePortOf<QFXBus_45>,              0,  kSlave},
    {"qfxbus_nonsecure_tqb2",   makePortOf<QFXBus_45>,              0,  kSlave},
    {"qfxbus_nonsecure_tarnss", makePortOf<QFXBus_45>,              0,  kSlave},
    {"mem_gating_filter_in",    makePortOf<QFXBus_45>,              0,  kSlave},
    {"mem_gating_filter_out",   makePortOf<QFXBus_45>,              0,  kMaster},
    {"idau",                    makePortOf<QFXBus_45>,              0,  kMaster},
    {"mpc_in",                  makePortOf<StateSignal_45>,         32, kSlave},
    {"mpc_out",                 makePortOf<Signal_45>,              0,  kMaster},
    {"ppc_in",                  makePortOf<StateSignal_45>,         32, kSlave},
    {"ppc_out",                 makePortOf<Signal_45>,              0,  kMaster},
    {"msc_in",                  makePortOf<StateSignal_45>,         32, kSlave},
    {"msc_out",                 makePortOf<Signal_45>,              0,  kMaster},
    {"brg_in",                  makePortOf<StateSignal_45>,         32, kSlave},
    {"brg_out",                 makePortOf<Signal_45>,              0,  kMaster},
    {"filter_platform_type",    makePortOf<QFXBusRouterControl_45>, 0,  kSlave},
};
// clang-format on

}  // namespace

// The row count is taken from the array, 36 as it stands, so adding or removing a row needs no
// second edit here. The record keeps only a pointer to the rows, which is sound because they have
// static storage duration.
const loom::PortOnlyRow kSecureCtrlPorts = {"TQB2_SecureCtrl", kPortRows, std::size(kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
