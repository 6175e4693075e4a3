// The port-only wrapper of a generated type: a forwarder that owns the
// type's component (made through the factory, or null when the options do
// not ask for it) and carries one port of its own per port of the type, each
// bound to the component's port of the same name. The type's port table is
// a row of data; `PortOnlyWrapperOf` keeps the component as its class.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/component/component_forwarder.h"
#include "framework/composite/composite_table.h"

namespace loom {

struct PortOnlyRow {
    // The wrapped type's name without "Component__".
    const char* typeName;
    const CompositePortRow* ports;
    size_t portCount;
};

class PortOnlyWrapper : public ComponentBaseForwarder {
public:
    // Builds the ports in table order, then the target; throws
    // std::runtime_error (the ports released again, nothing connected) when
    // no target is made. Then binds each port, in table order, arrays
    // element by element.
    PortOnlyWrapper(const PortOnlyRow& row, ComponentFactory* factory, const WrapperOptions& entry,
                    const std::string& name, const std::string& instanceName, SimulationEngine* engine,
                    const Params& params);
    // Releases the ports in reverse order; the base then deletes the target.
    ~PortOnlyWrapper() override;

    // Element `element` of the port in table row `row` (0 for a single port).
    Port* port(size_t row, uint32_t element = 0) const { return ports_[row][element].get(); }

private:
    void releasePorts();

    std::vector<std::vector<std::unique_ptr<Port>>> ports_;
};

template <class Target>
class PortOnlyWrapperOf : public PortOnlyWrapper {
public:
    using PortOnlyWrapper::PortOnlyWrapper;
    Target* component() const { return static_cast<Target*>(target()); }
};

// The port-only class of a type: `Target` wrapped with the ports `Row` lists.
template <class Target, const PortOnlyRow& Row>
class PortOnlyClass : public PortOnlyWrapperOf<Target> {
public:
    PortOnlyClass(ComponentFactory* factory, const WrapperOptions& entry, const std::string& name,
                  const std::string& instanceName, SimulationEngine* engine, const Params& params)
        : PortOnlyWrapperOf<Target>(Row, factory, entry, name, instanceName, engine, params) {}
};

}  // namespace loom
