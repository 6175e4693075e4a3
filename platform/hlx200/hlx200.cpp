#include "platform/hlx200/hlx200.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "bus/protocol/bus_protocols.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/types/child_factories.h"
#include "platform/hlx200/hlx200_ports.h"
#include "platform/hlx200/hlx200_properties.h"
#include "platform/hlx200/hlx200_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// clang-format off
const loom::CompositeDescription kHLX200Description = {
    kHLX200TypeName,
    kHLX200Properties,
    hlx200::kParameters.data(), hlx200::kParameters.size(),
    hlx200::kAccessorOrder.data(), hlx200::kAccessorOrder.size(),
    hlx200::kPortRows, std::size(hlx200::kPortRows),
};
// clang-format on

constexpr uint32_t kRouteToFirstPort = 0;
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;

void drive(Signal_45& port, loom::SignalState state) {
    if (!port.connector.setValue.isUnbound()) port.connector.setValue(state);
}

}  // namespace

Component__HLX200::Component__HLX200(const char* qualifiedName, loom::SimulationEngine* engine,
                                     const loom::Params& params, const ComponentTypeTable& types)
    : CompositeComponent(qualifiedName, engine, params, kHLX200Description),
      wiring_(*this, *this, hlx200::kWiring) {
    buildPorts();
    buildFilters();
    const PendingChildren pending = createChildren(types);
    bindPortBehaviours();
    publish_own_ports();
    connect_all();
    applyOwnParameters();
    if (!pending.empty())
        reportMessage(pending.message(getHierarchicalName(), hlx200::kChildCount), loom::kSeverityInfo);
}

Component__HLX200::~Component__HLX200() = default;

void Component__HLX200::buildPorts() {
    for (const loom::CompositePortRow& row : hlx200::kPortRows) {
        auto& elements = ports_.emplace_back();
        for (uint32_t e = 0; e < (row.count == 0 ? 1 : row.count); ++e) elements.emplace_back(row.make());
    }
}

void Component__HLX200::buildFilters() {
    for (const TypedChildRow& row : hlx200::kChildren) {
        if (row.makeFilter) filters_.push_back({row.instanceName, row.makeFilter()});
    }
}

loom::Port* Component__HLX200::ownPort(uint32_t row, uint32_t element) {
    return ports_.at(row).at(element).get();
}

loom::ComponentBase* Component__HLX200::wiredChild(const char* instance) {
    for (size_t c = 0; c < hlx200::kChildCount; ++c) {
        if (std::strcmp(hlx200::kChildren[c].instanceName, instance) == 0) return children_[c];
    }
    throw std::logic_error(std::string("the HLX-200 has no child '") + instance + "'");
}

const ParameterFilter* Component__HLX200::filterOf(const std::string& instanceName) const {
    for (const FilteredChild& entry : filters_) {
        if (entry.instanceName == instanceName) return entry.filter.get();
    }
    return nullptr;
}

loom::Params Component__HLX200::ownValues() const {
    loom::Params values;
    for (size_t row = 0; row < hlx200::kParameterCount; ++row)
        values[hlx200::kParameters[row].name] = std::to_string(integerParameter(row));
    return values;
}

PendingChildren Component__HLX200::createChildren(const ComponentTypeTable& types) {
    const std::string path = getHierarchicalName();
    const loom::Params values = ownValues();
    PendingChildren pending;
    const ChildFactories factories(types, hlx200::kFactoryOrder, std::size(hlx200::kFactoryOrder));
    for (const TypedChildRow& row : hlx200::kChildren) {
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

void Component__HLX200::bindPortBehaviours() {
    using hlx200::kFullHlx200OnlyFilterPort;
    using hlx200::kGorselTcmFilterPort;
    loom::bindBehaviour<&Component__HLX200::poReset>(
        portAs<Signal_45>(hlx200::kPoResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__HLX200::warmReset>(
        portAs<Signal_45>(hlx200::kWarmResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__HLX200::filterFullHlx200Only>(
        portAs<QFXBusRouterControl_45>(kFullHlx200OnlyFilterPort).connector.filter, this);
    loom::bindBehaviour<&Component__HLX200::filterGorselTcm>(
        portAs<QFXBusRouterControl_45>(kGorselTcmFilterPort).connector.filter, this);
}

void Component__HLX200::publish_own_ports() {
    for (size_t r = 0; r < std::size(hlx200::kPortRows); ++r) {
        const loom::CompositePortRow& row = hlx200::kPortRows[r];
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

uint32_t Component__HLX200::filterFullHlx200Only(const qfx::TransactionAttributes*, unsigned long, bool) {
    const uint32_t type = platformType();
    return type == 2 || type == 4 ? kRouteToFirstPort : kNoRoute;
}

uint32_t Component__HLX200::filterGorselTcm(const qfx::TransactionAttributes*, unsigned long, bool) {
    return platformType() == 4 ? kRouteToFirstPort : kNoRoute;
}

void Component__HLX200::poReset(loom::SignalState state) {
    driveReset(state, hlx200::kPoResetOutPort, hlx200::kPoResetPulsedPort);
}

void Component__HLX200::warmReset(loom::SignalState state) {
    driveReset(state, hlx200::kWarmResetOutPort, hlx200::kWarmResetPulsedPort);
}

void Component__HLX200::driveReset(loom::SignalState state, size_t outRow, size_t pulsedRow) {
    drive(portAs<Signal_45>(outRow), state);
    if (state != loom::SignalState::Asserted) return;
    for (auto& element : ports_[pulsedRow]) {
        Signal_45& pulsed = static_cast<Signal_45&>(*element);
        drive(pulsed, loom::SignalState::Asserted);
        drive(pulsed, loom::SignalState::Released);
    }
}

void Component__HLX200::releaseBeforeAdapter() {
    proxies_.clear();
}

void Component__HLX200::onQEDIMapPopulated() {
    std::vector<loom::ChildParameterProxies::FilteredChild> filtered;
    for (const FilteredChild& entry : filters_) filtered.push_back({entry.instanceName, entry.filter.get()});
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
