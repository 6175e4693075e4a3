/*
 * Wraps a component behind ports made from a table. The constructor makes every port, then creates
 * the target, then connects the ports by name in the direction their role gives. ports_ has one
 * inner list per table row, in the same order, which lets the connecting loop find a row's ports
 * by its index.
 */
#include "framework/composite/port_only_wrapper.h"

#include <stdexcept>

#include "framework/port/port.h"

namespace loom {

PortOnlyWrapper::PortOnlyWrapper(const PortOnlyRow& row, ComponentFactory* factory,
                                 const WrapperOptions& entry, const std::string& name,
                                 const std::string& instanceName, SimulationEngine* engine,
                                 const Params& params) {
    for (size_t r = 0; r < row.portCount; ++r) {
        const CompositePortRow& portRow = row.ports[r];
        std::vector<std::unique_ptr<Port>>& elements = ports_.emplace_back();
        // A count of 0 still makes one port. It differs from a count of 1, which is connected
        // below as an array of one element.
        for (uint32_t e = 0; e < (portRow.count == 0 ? 1 : portRow.count); ++e)
            elements.emplace_back(portRow.make());
    }
    setTarget(createWrappedComponent(factory, entry, name, instanceName, engine, params));
    if (!target()) {
        // The destructor does not run when a constructor throws, so the ordered release has to be
        // done here.
        releasePorts();
        throw std::runtime_error(std::string("MT::Component__") + row.typeName + " '" + instanceName +
                                 "': no component to wrap");
    }
    for (size_t r = 0; r < row.portCount; ++r) {
        const CompositePortRow& portRow = row.ports[r];
        const int32_t direction =
            portRow.role == CompositePortRole::kSlave ? kCallerToTarget : kTargetToCaller;
        if (portRow.count == 0) {
            connectPort(direction, portRow.name, ports_[r][0].get());
            continue;
        }
        std::vector<Port*> elements;
        for (const auto& element : ports_[r]) elements.push_back(element.get());
        connectPortArray(direction, portRow.name, elements.data(), portRow.count);
    }
}

PortOnlyWrapper::~PortOnlyWrapper() {
    releasePorts();
}

void PortOnlyWrapper::releasePorts() {
    // Releases the ports in the reverse order of creation, last row first and last element first
    // within a row. Clearing the vectors would not guarantee that order.
    while (!ports_.empty()) {
        while (!ports_.back().empty()) ports_.back().pop_back();
        ports_.pop_back();
    }
}

}  // namespace loom
