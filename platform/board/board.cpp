/*
 * Assembles the board from tables of parameters, ports, children and wiring, and adds the
 * behaviour that tables cannot express. Its own code covers two areas: reset inputs, which turn an
 * asserted signal into a request to `resets_`, and router filters, which choose a route number
 * from the board's parameters. The filters store nothing and read the parameters on every call.
 */
#include "platform/board/board.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/connect/behaviour_binding.h"
#include "platform/board/board_children.h"
#include "platform/board/board_ports.h"
#include "platform/board/board_properties.h"
#include "platform/board/board_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {
namespace {

// clang-format off
const loom::CompositeDescription kBoardDescription = {
    kBoardTypeName,
    kBoardProperties.data(),
    board::kParameters.data(), board::kParameters.size(),
    board::kAccessorOrder.data(), board::kAccessorOrder.size(),
    board::kPortRows, std::size(board::kPortRows),
};
// clang-format on

const TypedChildTable kChildTable = {kChildren, kChildCount, kFactoryOrder, std::size(kFactoryOrder)};

// An all-ones route number, which no ordinary route of 0 or 1 can equal.
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;
// The level passed to the children's reset, which is how they can tell a power-on reset from a
// warm one.
constexpr int kPowerOnResetLevel = 0;
constexpr int kWarmResetLevel = 1;
// Where the extra PSRAM starts in the Tarn map.
constexpr uint32_t kTarnssExtraPsramBase = 0x81000000u;

}  // namespace
}  // namespace board

// The scheduler is wrapped in a lambda so that it is looked up when needed and not during
// construction. Since `wiring_` is built from `wiringHost_`, that member must be declared first in
// the class: C++ initialises members in declaration order, whatever the order written here.
Component__ZRK_TQB2_UVO::Component__ZRK_TQB2_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& params, const ComponentTypeTable& types)
    : TypedComposite(qualifiedName, engine, params, board::kBoardDescription, board::kChildTable),
      resets_(
          getHierarchicalName(), [this] { return getScheduler(); },
          [this](int level) { resetChildren(level); }),
      wiringHost_(*this, board::kChildren, board::kChildCount, "the board"),
      wiring_(*this, wiringHost_, board::kWiring) {
    // The steps depend on each other: the ports must exist before behaviours are bound to them,
    // and the children before they are connected.
    buildPorts();
    buildFilters();
    createChildren(types);
    reset_own();
    bindPortBehaviours();
    publish_own_ports();
    connect_all();
    applyOwnParameters();
}

Component__ZRK_TQB2_UVO::~Component__ZRK_TQB2_UVO() = default;

void Component__ZRK_TQB2_UVO::bindPortBehaviours() {
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::poReset>(
        portAs<Signal_45>(board::kPoResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::warmReset>(
        portAs<Signal_45>(board::kWarmResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::filterPlatformType>(
        portAs<QFXBusRouterControl_45>(board::kPlatformTypeFilterPort).connector.filter, this);
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::filterExtraPsramTqb2>(
        portAs<QFXBusRouterControl_45>(board::kExtraPsramTqb2FilterPort).connector.filter, this);
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::filterExtraPsramTarnss>(
        portAs<QFXBusRouterControl_45>(board::kExtraPsramTarnssFilterPort).connector.filter, this);
    loom::bindBehaviour<&Component__ZRK_TQB2_UVO::filterTaviDualTimer>(
        portAs<QFXBusRouterControl_45>(board::kTaviDualTimerFilterPort).connector.filter, this);
}

// Route 0 for platform type 0 and route 1 for every other type; the address plays no part.
uint32_t Component__ZRK_TQB2_UVO::filterPlatformType(const qfx::TransactionAttributes*, unsigned long, bool) {
    return platformType() == 0 ? 0 : 1;
}

// Gives 0 only for platform type 0 with extra PSRAM present. The Tarn filter gives 0 only for the
// other types, so the two never both choose route 0.
uint32_t Component__ZRK_TQB2_UVO::filterExtraPsramTqb2(const qfx::TransactionAttributes*, unsigned long,
                                                       bool) {
    if (extraPsramSize() == 0) return 1;
    return platformType() == 0 ? 0 : 1;
}

uint32_t Component__ZRK_TQB2_UVO::filterExtraPsramTarnss(const qfx::TransactionAttributes*,
                                                         unsigned long page, bool) {
    if (extraPsramSize() == 0 || platformType() == 0) return 1;
    const uint32_t end = board::kTarnssExtraPsramBase + extraPsramSize();
    // The end is exclusive. With a size of 0x01000000 it is 0x82000000, so page 0x81FFF000 gives 0
    // and page 0x82000000 gives 1.
    return page >= end ? 1 : 0;
}

uint32_t Component__ZRK_TQB2_UVO::filterTaviDualTimer(const qfx::TransactionAttributes*, unsigned long,
                                                      bool) {
    // Only type 3 has a route here; the others get `kNoRoute` and not the alternative route 1 used
    // by the other filters.
    return platformType() == 3 ? 0 : board::kNoRoute;
}

void Component__ZRK_TQB2_UVO::poReset(loom::SignalState state) {
    // Release is ignored, so one pulse makes one request.
    if (state == loom::SignalState::Asserted) resets_.request(board::kPowerOnResetLevel);
}

void Component__ZRK_TQB2_UVO::warmReset(loom::SignalState state) {
    // Uses the same `resets_` as `poReset`, so both kinds of reset reach the children through
    // `resetChildren` and differ only in level.
    if (state == loom::SignalState::Asserted) resets_.request(board::kWarmResetLevel);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
