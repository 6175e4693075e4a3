// The HLX-200's external ports as a table, in the order it builds and
// publishes them; the port-only class mirrors the same rows.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/composite_table.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

using loom::makePortOf;
// A slave port takes calls from outside, so the composite is the side that answers. Rows 0 to 10
// and 36 to 39 have this role: the inputs lie on both sides of the outputs, and a row's direction
// must be read from its role, not from its position.
constexpr loom::CompositePortRole kSlave = loom::CompositePortRole::kSlave;
// A master port calls outwards. Rows 11 to 35 have this role, arrays and single ports mixed; a
// count of 0 in the row means one port without an index, not an empty array.
constexpr loom::CompositePortRole kMaster = loom::CompositePortRole::kMaster;

// clang-format off
inline constexpr loom::CompositePortRow kPortRows[] = {
    {"po_reset",                              makePortOf<Signal_45>,              0,   kSlave},
    {"warm_reset",                            makePortOf<Signal_45>,              0,   kSlave},
    {"filter_platform_type_full_hlx200_only", makePortOf<QFXBusRouterControl_45>, 0,   kSlave},
    {"filter_gorsel_tcm",                     makePortOf<QFXBusRouterControl_45>, 0,   kSlave},
    {"qfxbus_s",                              makePortOf<QFXBus_45>,              0,   kSlave},
    {"dma_qfxbus_s",                          makePortOf<QFXBus_45>,              0,   kSlave},
    {"master_clock",                          makePortOf<ClockSignal_45>,         0,   kSlave},
    {"mpc_in",                                makePortOf<StateSignal_45>,         32,  kSlave},
    {"ppc_in",                                makePortOf<StateSignal_45>,         32,  kSlave},
    {"msc_in",                                makePortOf<StateSignal_45>,         32,  kSlave},
    {"idau_invalidate_region",                makePortOf<Value_64_45>,            0,   kSlave},
    {"idau",                                  makePortOf<QFXBus_45>,              0,   kMaster},
    {"ahbnsppcexp_value",                     makePortOf<ValueState_45>,          4,   kMaster},
    {"apbnsppcexp_value",                     makePortOf<ValueState_45>,          4,   kMaster},
    {"apbpppcexp_value",                      makePortOf<ValueState_45>,          4,   kMaster},
    {"ahbpppcexp_value",                      makePortOf<ValueState_45>,          4,   kMaster},
    {"security_resp",                         makePortOf<ValueState_45>,          0,   kMaster},
    {"customer_ext_qfxbus_m",                 makePortOf<QFXBus_45>,              0,   kMaster},
    {"dma0_secure",                           makePortOf<Signal_45>,              0,   kMaster},
    {"dma1_secure",                           makePortOf<Signal_45>,              0,   kMaster},
    {"dma2_secure",                           makePortOf<Signal_45>,              0,   kMaster},
    {"dma3_secure",                           makePortOf<Signal_45>,              0,   kMaster},
    {"IRQ0",                                  makePortOf<Signal_45>,              128, kMaster},
    {"IRQ1",                                  makePortOf<Signal_45>,              128, kMaster},
    {"NMI",                                   makePortOf<Signal_45>,              0,   kMaster},
    {"dbgen_out",                             makePortOf<Signal_45>,              0,   kMaster},
    {"niden_out",                             makePortOf<Signal_45>,              0,   kMaster},
    {"spiden_out",                            makePortOf<Signal_45>,              0,   kMaster},
    {"spniden_out",                           makePortOf<Signal_45>,              0,   kMaster},
    {"cpuwait_out",                           makePortOf<Signal_45>,              2,   kMaster},
    {"wicenable_out",                         makePortOf<Signal_45>,              2,   kMaster},
    {"warm_reset_out",                        makePortOf<Signal_45>,              0,   kMaster},
    {"po_reset_out",                          makePortOf<Signal_45>,              0,   kMaster},
    {"warm_reset_pulsed",                     makePortOf<Signal_45>,              0,   kMaster},
    {"po_reset_pulsed",                       makePortOf<Signal_45>,              2,   kMaster},
    {"initsvtor",                             makePortOf<Value_45>,               2,   kMaster},
    {"lockup",                                makePortOf<Signal_45>,              2,   kSlave},
    {"sysresetreq",                           makePortOf<Signal_45>,              2,   kSlave},
    {"external_warm_reset_request",           makePortOf<Signal_45>,              0,   kSlave},
    {"sleeping",                              makePortOf<Signal_45>,              2,   kSlave},
};
// clang-format on

// Rows of the ports the composite answers or drives itself.
enum PortIndex : size_t {
    // These numbers are plain positions in kPortRows and do not follow a row that moves. The
    // wiring looks its own ports up by name through ownPortRow, so reordering the table leaves the
    // wiring right but requires new numbers here. Rows 0 to 2 are held by position alone.
    kPoResetPort = 0,
    kWarmResetPort = 1,
    kFullHlx200OnlyFilterPort = 2,
    kGorselTcmFilterPort = 3,
    // The four reset outputs stand together as rows 31 to 34, level outputs first and pulsed ones
    // after, with the warm reset leading in each pair. On the input side the order is the reverse:
    // po_reset is row 0 and warm_reset row 1.
    kWarmResetOutPort = 31,
    kPoResetOutPort = 32,
    kWarmResetPulsedPort = 33,
    // Unlike the other three reset outputs, this row is an array of 2, so a port of it is reached
    // by an index as well as by its row.
    kPoResetPulsedPort = 34,
};

// Counts rows, not ports: IRQ0 with its 128 lines is one row. An added or removed row stops the
// build here until the number is changed too.
static_assert(std::size(kPortRows) == 40);
// A row inserted ahead of this one would move the name to row 4 and fail here. The string_view
// makes the comparison one of characters; two plain char pointers would compare addresses.
static_assert(std::string_view(kPortRows[kGorselTcmFilterPort].name) == "filter_gorsel_tcm");
// Covers the stretch from row 4 to row 31, where an insertion would leave the check above
// satisfied.
static_assert(std::string_view(kPortRows[kWarmResetOutPort].name) == "warm_reset_out");
// Row 34 is the last one with an index here, so rows added after it need only a new count.
static_assert(std::string_view(kPortRows[kPoResetPulsedPort].name) == "po_reset_pulsed");

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
