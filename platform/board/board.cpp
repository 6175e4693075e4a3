#include "platform/board/board.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "platform/board/board_children.h"
#include "platform/board/board_ports.h"
#include "platform/board/board_properties.h"
#include "platform/types/child_factories.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {
namespace {

// clang-format off
const loom::CompositeDescription kBoardDescription = {
    kBoardTypeName,
    kBoardProperties,
    board::kParameters.data(), board::kParameters.size(),
    board::kAccessorOrder.data(), board::kAccessorOrder.size(),
    board::kPortRows, std::size(board::kPortRows),
};
// clang-format on

constexpr uint32_t kNoRoute = 0xFFFFFFFFu;
constexpr int kPowerOnResetLevel = 0;
constexpr int kWarmResetLevel = 1;
// Where the extra PSRAM starts in the Tarn map.
constexpr uint32_t kTarnssExtraPsramBase = 0x81000000u;

}  // namespace
}  // namespace board

Component__ZRK_TQB2_UVO::Component__ZRK_TQB2_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& params, const ComponentTypeTable& types)
    : CompositeComponent(qualifiedName, engine, params, board::kBoardDescription),
      resets_(
          getHierarchicalName(), [this] { return getScheduler(); },
          [this](int level) { resetChildren(level); }) {
    buildPorts();
    buildFilters();
    const PendingChildren pending = createChildren(types);
    reset_own();
    bindPortBehaviours();
    publish_own_ports();
    connect_all();
    applyOwnParameters();
    if (!pending.empty())
        reportMessage(pending.message(getHierarchicalName(), board::kChildCount), loom::kSeverityInfo);
}

Component__ZRK_TQB2_UVO::~Component__ZRK_TQB2_UVO() = default;

void Component__ZRK_TQB2_UVO::buildPorts() {
    for (const loom::CompositePortRow& row : board::kPortRows) {
        auto& elements = ports_.emplace_back();
        for (uint32_t e = 0; e < (row.count == 0 ? 1 : row.count); ++e) elements.emplace_back(row.make());
    }
}

void Component__ZRK_TQB2_UVO::buildFilters() {
    for (const TypedChildRow& row : board::kChildren) {
        if (row.makeFilter) filters_.push_back({row.instanceName, row.makeFilter()});
    }
}

const ParameterFilter* Component__ZRK_TQB2_UVO::filterOf(const std::string& instanceName) const {
    for (const FilteredChild& entry : filters_) {
        if (entry.instanceName == instanceName) return entry.filter.get();
    }
    return nullptr;
}

loom::Params Component__ZRK_TQB2_UVO::ownValues() const {
    loom::Params values;
    for (size_t row = 0; row < board::kParameterCount; ++row) {
        const char* name = board::kParameters[row].name;
        if (board::kParameters[row].kind == loom::CompositeParameterKind::kText)
            values[name] = textParameter(row);
        else
            values[name] = std::to_string(integerParameter(row));
    }
    return values;
}

PendingChildren Component__ZRK_TQB2_UVO::createChildren(const ComponentTypeTable& types) {
    const std::string path = getHierarchicalName();
    const loom::Params values = ownValues();
    PendingChildren pending;
    const ChildFactories factories(types, board::kFactoryOrder, std::size(board::kFactoryOrder));
    for (const TypedChildRow& row : board::kChildren) {
        const ComponentTypeRow& type = typeOfChild(types, row, path);
        if (type.pending) {
            pending.add(row.typeName);
            children_.push_back(nullptr);
            continue;
        }
        loom::ComponentBase* created =
            createTypedChild(factories.find(row.typeName), path, parameters_, values, row, type,
                             filterOf(row.instanceName), engine_);
        addChild(created, row.instanceName);
        children_.push_back(created);
    }
    return pending;
}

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

void Component__ZRK_TQB2_UVO::publish_own_ports() {
    for (size_t r = 0; r < std::size(board::kPortRows); ++r) {
        const loom::CompositePortRow& row = board::kPortRows[r];
        const bool slave = row.role == loom::CompositePortRole::kSlave;
        if (row.count == 0) {
            if (slave)
                publishSlavePort(row.name, port(r));
            else
                publishMasterPort(row.name, port(r));
            continue;
        }
        for (uint32_t e = 0; e < row.count; ++e) {
            if (slave)
                publishSlavePortIndexed(row.name, port(r, e), e);
            else
                publishMasterPortIndexed(row.name, port(r, e), e);
        }
    }
}

uint32_t Component__ZRK_TQB2_UVO::filterPlatformType(const qfx::TransactionAttributes*, unsigned long, bool) {
    return platformType() == 0 ? 0 : 1;
}

uint32_t Component__ZRK_TQB2_UVO::filterExtraPsramTqb2(const qfx::TransactionAttributes*, unsigned long,
                                                       bool) {
    if (extraPsramSize() == 0) return 1;
    return platformType() == 0 ? 0 : 1;
}

uint32_t Component__ZRK_TQB2_UVO::filterExtraPsramTarnss(const qfx::TransactionAttributes*,
                                                         unsigned long page, bool) {
    if (extraPsramSize() == 0 || platformType() == 0) return 1;
    const uint32_t end = board::kTarnssExtraPsramBase + extraPsramSize();
    return page >= end ? 1 : 0;
}

uint32_t Component__ZRK_TQB2_UVO::filterTaviDualTimer(const qfx::TransactionAttributes*, unsigned long,
                                                      bool) {
    return platformType() == 3 ? 0 : board::kNoRoute;
}

void Component__ZRK_TQB2_UVO::poReset(loom::SignalState state) {
    if (state == loom::SignalState::Asserted) resets_.request(board::kPowerOnResetLevel);
}

void Component__ZRK_TQB2_UVO::warmReset(loom::SignalState state) {
    if (state == loom::SignalState::Asserted) resets_.request(board::kWarmResetLevel);
}

void Component__ZRK_TQB2_UVO::releaseBeforeAdapter() {
    proxies_.clear();
}

void Component__ZRK_TQB2_UVO::onQEDIMapPopulated() {
    std::vector<loom::ChildParameterProxies::FilteredChild> filtered;
    for (const FilteredChild& entry : filters_) filtered.push_back({entry.instanceName, entry.filter.get()});
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
