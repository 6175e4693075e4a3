// The board's 33 external ports as a table, in the order it builds and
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
namespace board {

using loom::makePortOf;
// Direction is seen from the board: a slave port is driven from outside and the board receives, as
// with master_clock or po_reset. The port-only wrapper relies on the same role to pass its own
// inputs on to the board.
constexpr loom::CompositePortRole kIn = loom::CompositePortRole::kSlave;
// The board drives a master port, as with the 128 lines of IRQ0. In the port-only wrapper these
// rows run the other way, from the board out to the wrapper.
constexpr loom::CompositePortRole kOut = loom::CompositePortRole::kMaster;

// clang-format off
inline constexpr loom::CompositePortRow kPortRows[] = {
    {"qfxbus",                      makePortOf<QFXBus_45>,              0,   kIn},
    {"master_clock",                makePortOf<ClockSignal_45>,         0,   kIn},
    {"IRQ0",                        makePortOf<Signal_45>,              128, kOut},
    {"IRQ1",                        makePortOf<Signal_45>,              128, kOut},
    {"NMI",                         makePortOf<Signal_45>,              0,   kOut},
    {"ticks",                       makePortOf<InstructionCount_45>,    0,   kIn},
    {"dbgen_out",                   makePortOf<Signal_45>,              0,   kOut},
    {"niden_out",                   makePortOf<Signal_45>,              0,   kOut},
    {"spiden_out",                  makePortOf<Signal_45>,              0,   kOut},
    {"spniden_out",                 makePortOf<Signal_45>,              0,   kOut},
    {"cpuwait_out",                 makePortOf<Signal_45>,              2,   kOut},
    {"wicenable_out",               makePortOf<Signal_45>,              2,   kOut},
    {"warm_reset_out",              makePortOf<Signal_45>,              0,   kOut},
    {"po_reset_out",                makePortOf<Signal_45>,              0,   kOut},
    {"warm_reset_pulsed",           makePortOf<Signal_45>,              0,   kOut},
    {"po_reset_pulsed",             makePortOf<Signal_45>,              2,   kOut},
    {"initsvtor",                   makePortOf<Value_45>,               2,   kOut},
    {"lockup",                      makePortOf<Signal_45>,              2,   kIn},
    {"sysresetreq",                 makePortOf<Signal_45>,              2,   kIn},
    {"external_warm_reset_request", makePortOf<Signal_45>,              0,   kIn},
    {"sleeping",                    makePortOf<Signal_45>,              2,   kIn},
    {"vsocket_m",                   makePortOf<QFXBus_45>,              0,   kOut},
    {"vsi_intr",                    makePortOf<Signal_45>,              8,   kOut},
    {"vsi_m",                       makePortOf<QFXBus_45>,              8,   kOut},
    {"po_reset",                    makePortOf<Signal_45>,              0,   kIn},
    {"warm_reset",                  makePortOf<Signal_45>,              0,   kIn},
    {"idau",                        makePortOf<QFXBus_45>,              0,   kOut},
    {"idau_invalidate_region",      makePortOf<Value_64_45>,            0,   kIn},
    {"cpu_halt_test",               makePortOf<Signal_45>,              0,   kOut},
    {"filter_platform_type",        makePortOf<QFXBusRouterControl_45>, 0,   kIn},
    {"filter_extra_psram_tqb2",     makePortOf<QFXBusRouterControl_45>, 0,   kIn},
    {"filter_extra_psram_tarnss",   makePortOf<QFXBusRouterControl_45>, 0,   kIn},
    {"filter_tavi_dualtimer",       makePortOf<QFXBusRouterControl_45>, 0,   kIn},
};
// clang-format on

// Rows of the ports the board answers itself.
enum PortIndex : size_t {
    // Indexes count from zero: qfxbus is row 0 and vsi_m row 23, which puts po_reset at 24. A row
    // inserted above it shifts this value and those after it. The similarly named po_reset_out,
    // row 13, is an output and a different port.
    kPoResetPort = 24,
    // Follows po_reset directly. This is the incoming reset, not the output warm_reset_out in row
    // 12 nor the request input external_warm_reset_request in row 19.
    kWarmResetPort = 25,
    // First of four consecutive router control ports, rows 29 to 32, which close the table.
    kPlatformTypeFilterPort = 29,
    // Rows 30 and 31 have the same port type, size and role, so their place in the table is what
    // tells the two PSRAM filters apart. Keep this value in step with the row's position.
    kExtraPsramTqb2FilterPort = 30,
    // The tarnss counterpart of the row before it; the two values have to move together with their
    // rows.
    kExtraPsramTarnssFilterPort = 31,
    // The last row, 33 ports less one. A port appended after it leaves all six indexes valid,
    // whereas one inserted earlier does not.
    kTaviDualTimerFilterPort = 32,
};

// Adding or removing a port stops the build here until the number is changed, which is the moment
// to check the indexes above against the table again.
static_assert(std::size(kPortRows) == 33);
// The string_view makes this a comparison of characters that the compiler can evaluate, so a
// shifted table is caught at build time and not as a reset handled on the wrong port.
static_assert(std::string_view(kPortRows[kPoResetPort].name) == "po_reset");
// po_reset and warm_reset agree in type, size and role, so exchanging their rows would still
// compile without these two name checks and would swap the two resets.
static_assert(std::string_view(kPortRows[kWarmResetPort].name) == "warm_reset");
// Pins the start of the router control block; a row slipped in anywhere before it fails here.
static_assert(std::string_view(kPortRows[kPlatformTypeFilterPort].name) == "filter_platform_type");
// Pins the end of the block. Together with the count of 33 it also holds this port to the last
// row.
static_assert(std::string_view(kPortRows[kTaviDualTimerFilterPort].name) == "filter_tavi_dualtimer");

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
